#include "build/OfflineHive.h"

#include <cwctype>
#include <map>

#include "core/FileIo.h"

namespace qf {
namespace {

// Hives this process loaded, by upper-case name, with their files. Only the
// build worker loads hives, one build at a time.
std::map<std::wstring, std::wstring>& LoadedFiles() {
    static std::map<std::wstring, std::wstring> files;
    return files;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

void EnablePrivilege(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) return;
    ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
}

bool KeyOpens(const std::wstring& name) {
    RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_READ) == ERROR_SUCCESS;
}

// The once-per-process check of the header: 1 changes lost, 0 kept, -1 not known yet.
int g_dropsChanges = -1;

int ProbeUnload() {
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return -1;
    const std::wstring id = std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(::GetTickCount());
    const std::wstring file = std::wstring(temp) + L"qfhiveprobe_" + id + L".dat";
    const std::wstring scratch = L"Software\\QFWinPE hive probe " + id;
    const std::wstring name = L"QFWINPE_PROBE_" + id;

    {
        RegKey source;
        HKEY created = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr) != ERROR_SUCCESS)
            return -1;
        source.Reset(created);
        ::DeleteFileW(file.c_str());
        const LONG saved = ::RegSaveKeyW(source.Get(), file.c_str(), nullptr);
        source.Reset();
        ::RegDeleteKeyW(HKEY_CURRENT_USER, scratch.c_str());
        if (saved != ERROR_SUCCESS) return -1;
    }
    int result = -1;
    if (::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), file.c_str()) == ERROR_SUCCESS) {
        bool written = false;
        {
            RegKey root;
            if (root.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS) == ERROR_SUCCESS) {
                const DWORD one = 1;
                written = ::RegSetValueExW(root.Get(), L"Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                           sizeof(one)) == ERROR_SUCCESS;
            }
        }
        ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
        if (written && ::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), file.c_str()) == ERROR_SUCCESS) {
            {
                RegKey root;
                DWORD value = 0, size = sizeof(value), type = 0;
                const bool kept = root.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_READ) == ERROR_SUCCESS &&
                                  ::RegQueryValueExW(root.Get(), L"Probe", nullptr, &type,
                                                     reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                                  type == REG_DWORD && value == 1;
                result = kept ? 0 : 1;
            }
            ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
        }
    }
    ::DeleteFileW(file.c_str());
    return result;
}

// Saves the loaded root next to its file; the caller puts it in place once
// the unload has worked.
bool SaveLoadedRoot(const std::wstring& name, const std::wstring& savePath) {
    RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_READ) != ERROR_SUCCESS) return false;
    ::DeleteFileW(savePath.c_str());  // Windows refuses an existing file
    return ::RegSaveKeyW(root.Get(), savePath.c_str(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

void EnableHivePrivileges() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
    UniqueHandle token(raw);
    EnablePrivilege(token.Get(), L"SeRestorePrivilege");
    EnablePrivilege(token.Get(), L"SeBackupPrivilege");
}

bool UnloadDropsChanges() {
    if (g_dropsChanges < 0) g_dropsChanges = ProbeUnload();
    return g_dropsChanges == 1;
}

bool LoadHive(const std::wstring& name, const std::wstring& file, bool enablePrivileges, LONG& error) {
    if (name.empty() || file.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (enablePrivileges) EnableHivePrivileges();
    UnloadDropsChanges();
    const bool existed = KeyOpens(name);
    error = ::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), file.c_str());
    if (error == ERROR_SUCCESS) {
        LoadedFiles()[Upper(name)] = file;
        return true;
    }
    // NB: Wine leaves an empty key after a failed load, and the next load of
    // the name then fails with 183.
    if (!existed && KeyOpens(name)) ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
    return false;
}

bool UnloadHive(const std::wstring& name, bool enablePrivileges, LONG& error) {
    if (name.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (enablePrivileges) EnableHivePrivileges();
    const auto loaded = LoadedFiles().find(Upper(name));
    std::wstring savePath;
    if (loaded != LoadedFiles().end() && UnloadDropsChanges()) {
        savePath = loaded->second + L".qfsave";
        if (!SaveLoadedRoot(name, savePath)) savePath.clear();
    }
    error = ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
    if (error != ERROR_SUCCESS) {
        if (!savePath.empty()) ::DeleteFileW(savePath.c_str());
        return false;
    }
    if (loaded != LoadedFiles().end()) {
        if (!savePath.empty()) {
            DWORD replaceError = 0;
            if (!ReplaceWithFile(savePath, loaded->second, replaceError)) ::DeleteFileW(savePath.c_str());
        }
        LoadedFiles().erase(loaded);
    }
    return true;
}

LONG CreateHiveKey(const std::wstring& hiveName, const std::wstring& subkey, RegKey& key) {
    const std::wstring path = subkey.empty() ? hiveName : hiveName + L"\\" + subkey;
    HKEY created = nullptr;
    const LONG status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) key.Reset(created);
    return status;
}

}  // namespace qf
