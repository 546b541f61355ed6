// The deployment kit probe and search on this machine's files and registry.
#include <windows.h>

#include <cwchar>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "discovery/DeploymentKit.h"
#include "discovery/SiblingPrograms.h"

namespace qf {
namespace {

constexpr unsigned kRegistryTextLimit = 2048;  // characters

std::optional<std::wstring> ReadText(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, REGSAM view) {
    RegKey key;
    if (key.Open(root, keyPath, KEY_QUERY_VALUE | view) != ERROR_SUCCESS) return std::nullopt;
    std::wstring buffer(kRegistryTextLimit + 1, L'\0');
    DWORD size = kRegistryTextLimit * sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    buffer.resize(::wcsnlen(buffer.c_str(), size / sizeof(wchar_t)));
    return buffer;
}

}  // namespace

std::wstring KitNameText(const KitNameChoice& choice) {
    std::wstring text = ResourceText::Load(choice.textNumber).Wide();
    return choice.withNumbers ? FormatText(text.c_str(), choice.a, choice.b, choice.c) : text;
}

KitAccess SystemKitAccess(bool useDismx64) {
    KitAccess access;
    access.pathExists = [](const std::wstring& path) { return PathExists(path); };
    access.readVersion = [](const std::wstring& path, FileVersion& version) {
        return ReadFileVersion(path, version, false);
    };
    access.installedRoot = [](const std::wstring& name) {
        return ReadText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots", name.c_str(),
                        KEY_WOW64_32KEY);
    };
    access.aikRecord = [] { return ReadText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\MSCIL", L"FriendlyTypeName", 0); };
    access.expand = [](const std::wstring& text) { return ExpandText(text); };
    access.kitName = KitNameText;
    access.useDismx64 = useDismx64;
    access.windows64 = Host().Is64BitWindows();
    return access;
}

bool DiscoverKit(DeploymentKit& kit, const std::wstring& folder, bool noSearch, bool useDismx64) {
    return DiscoverKit(kit, folder, noSearch, SystemKitAccess(useDismx64));
}

bool SearchKit(DeploymentKit& kit, bool useDismx64) { return SearchKit(kit, SystemKitAccess(useDismx64)); }

}  // namespace qf
