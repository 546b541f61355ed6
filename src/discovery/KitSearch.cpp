// Where an installed kit is looked for when no kit folder is set.
#include "discovery/DeploymentKit.h"

namespace qf {
namespace {

// The AIK's class record names a file inside the kit: "@<kit folder>\" and
// 28 characters of file name and resource number.
constexpr size_t kAikRecordMinimum = 30;
constexpr size_t kAikRecordTail = 29;

constexpr const wchar_t* kDefaultKitFolders[] = {
    L"%ProgramFiles(x86)%\\Windows Kits\\10", L"%ProgramFiles%\\Windows Kits\\10",
    L"%ProgramFiles(x86)%\\Windows Kits\\8.1", L"%ProgramFiles%\\Windows Kits\\8.1",
    L"%ProgramFiles(x86)%\\Windows Kits\\8.0", L"%ProgramFiles%\\Windows Kits\\8.0",
    L"%ProgramFiles%\\Windows AIK",
    // The 32-bit program on 64-bit Windows sees %ProgramFiles% as the x86
    // folder, while the AIK installs below the 64-bit one.
    L"%ProgramW6432%\\Windows AIK",
};

bool TryFolder(DeploymentKit& kit, const std::wstring& folder, const KitAccess& access) {
    if (!DiscoverKit(kit, folder, true, access)) return false;
    kit.kitFolder = folder;
    return true;
}

}  // namespace

std::optional<std::wstring> FolderFromAikRecord(const std::wstring& value) {
    if (value.size() <= kAikRecordMinimum) return std::nullopt;
    std::wstring folder = value;
    if (folder[folder.size() - kAikRecordTail] == L'\\') folder.resize(folder.size() - kAikRecordTail);
    return folder.substr(1);  // the leading "@"
}

bool SearchKit(DeploymentKit& kit, const KitAccess& access) {
    if (std::optional<std::wstring> root10 = access.installedRoot(L"KitsRoot10")) {
        if (TryFolder(kit, *root10, access)) return true;
        // A newer ADK without its Windows PE add-on: stop here, so that the
        // requirements check reports the missing add-on rather than an
        // older kit or nothing.
        if (kit.addOnRequired) {
            kit.kitFolder.clear();
            return false;
        }
    }
    for (const wchar_t* name : {L"KitsRoot81", L"KitsRoot"}) {
        std::optional<std::wstring> root = access.installedRoot(name);
        if (root && TryFolder(kit, *root, access)) return true;
    }
    if (std::optional<std::wstring> record = access.aikRecord()) {
        std::optional<std::wstring> folder = FolderFromAikRecord(*record);
        if (folder && TryFolder(kit, *folder, access)) return true;
    }
    std::wstring previous;
    for (const wchar_t* folder : kDefaultKitFolders) {
        std::wstring expanded = access.expand(folder);
        // Two names can give one folder (%ProgramFiles% and
        // %ProgramFiles(x86)% in the 32-bit program); it is tried once.
        if (expanded == previous) continue;
        previous = expanded;
        if (TryFolder(kit, expanded, access)) return true;
    }
    return false;
}

}  // namespace qf
