#include "discovery/SiblingPrograms.h"

#include <windows.h>

#include <cwchar>

#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/WinHandles.h"

namespace qf {
namespace {

// The installers are 32-bit programs: their records are in the 32-bit view.
std::optional<std::wstring> ReadAppPath(const std::wstring& uninstallKey) {
    RegKey key;
    std::wstring path = std::wstring(kUninstallRoot) + L"\\" + uninstallKey;
    if (key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_QUERY_VALUE | KEY_WOW64_32KEY) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[1024 + 1] = {};
    DWORD size = 1024 * sizeof(wchar_t);  // at most 2048 bytes
    DWORD type = 0;
    if (::RegQueryValueExW(key.Get(), kInnoAppPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    return std::wstring(buffer, ::wcsnlen(buffer, size / sizeof(wchar_t)));
}

void Locate(SiblingProgram program, std::wstring& folder) {
    folder = LocateProgramFolder(program, SystemLocateAccess());
}

}  // namespace

LocatedFolders& Located() {
    static LocatedFolders folders;
    return folders;
}

std::wstring ExpandText(const std::wstring& text, unsigned limit) {
    std::wstring buffer(limit, L'\0');
    DWORD length = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), limit);
    if (length == 0 || length > limit) return {};
    buffer.resize(length - 1);
    return buffer;
}

LocateAccess SystemLocateAccess() {
    LocateAccess access;
    access.appPath = ReadAppPath;
    access.expand = [](const std::wstring& text) { return ExpandText(text); };
    access.pathExists = [](const std::wstring& path) { return PathExists(path); };
    access.windows64 = Host().Is64BitWindows();
    return access;
}

void LocateCorvane() { Locate(SiblingProgram::Corvane, Located().corvane); }
void LocateOstrane() { Locate(SiblingProgram::Ostrane, Located().ostrane); }
void LocateVarnum() { Locate(SiblingProgram::Varnum, Located().varnum); }

bool CorvaneFolderValid(const std::wstring& folder) {
    return ProgramFolderValid(SiblingProgram::Corvane, folder, [](const std::wstring& p) { return PathExists(p); });
}
bool OstraneFolderValid(const std::wstring& folder) {
    return ProgramFolderValid(SiblingProgram::Ostrane, folder, [](const std::wstring& p) { return PathExists(p); });
}
bool VarnumFolderValid(const std::wstring& folder) {
    return ProgramFolderValid(SiblingProgram::Varnum, folder, [](const std::wstring& p) { return PathExists(p); });
}

}  // namespace qf
