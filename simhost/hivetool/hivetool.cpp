// The simulated host's hive tool, for tests that need a registry hive in a
// state the builder must cope with:
//   hivetool load NAME FILE          RegLoadKeyW below HKEY_LOCAL_MACHINE
//   hivetool unload NAME             RegUnLoadKeyW
//   hivetool query NAME [SUBKEY] VALUE   prints the value's type and data
//   hivetool hold NAME SECONDS [--wait]  keeps the root of HKLM\NAME open
//                                    (--wait: until it exists first); its
//                                    state ("waiting", then "held") is in
//                                    C:\simhost\hivetool-hold.txt, so that a
//                                    test starts the program only once it waits
//   hivetool hold-file PATH SECONDS [--share read|none]  keeps a file open for
//                                    reading, sharing it for reading only
//                                    (default) or not at all; state as above
// Exits with the system's result code; each command is recorded in
// C:\simhost\calls.log ("hivetool", tab, command, tab, name, tab, result).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

void EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

void Record(const std::wstring& command, const std::wstring& name, LONG result) {
    std::wstring line = L"hivetool\t" + command + L"\t" + name + L"\t" + std::to_wstring(result) + L"\r\n";
    int n = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &bytes[0], n, nullptr, nullptr);
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = ::CreateFileW(L"C:\\simhost\\calls.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            ::CloseHandle(file);
            return;
        }
        ::Sleep(10);
    }
}

int Usage() {
    std::fwprintf(stderr, L"usage: hivetool load NAME FILE | unload NAME | query NAME [SUBKEY] VALUE | "
                          L"hold NAME SECONDS [--wait] | hold-file PATH SECONDS [--share read|none]\n");
    return 87;
}

LONG Query(const std::wstring& name, const std::wstring& subkey, const wchar_t* value) {
    HKEY key = nullptr;
    const std::wstring path = subkey.empty() ? name : name + L"\\" + subkey;
    LONG status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    DWORD type = 0, bytes = 0;
    status = ::RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes);
    std::wstring data(bytes / sizeof(wchar_t) + 2, L'\0');
    if (status == ERROR_SUCCESS)
        status = ::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &bytes);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return status;
    if (type == REG_DWORD && bytes == 4)
        std::wprintf(L"dword\t%lu\n", *reinterpret_cast<const DWORD*>(data.data()));
    else if (type == REG_SZ || type == REG_EXPAND_SZ)
        std::wprintf(L"%ls\t%ls\n", type == REG_SZ ? L"sz" : L"expand_sz", data.c_str());
    else
        std::wprintf(L"type %lu\t%lu bytes\n", type, bytes);
    return ERROR_SUCCESS;
}

void HoldState(const char* state) {
    HANDLE file = ::CreateFileW(L"C:\\simhost\\hivetool-hold.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, state, static_cast<DWORD>(std::strlen(state)), &written, nullptr);
    ::CloseHandle(file);
}

LONG Hold(const std::wstring& name, DWORD seconds, bool wait) {
    HKEY key = nullptr;
    const DWORD end = ::GetTickCount() + seconds * 1000;
    LONG status;
    HoldState("waiting");
    while ((status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &key)) != ERROR_SUCCESS) {
        if (!wait || static_cast<LONG>(end - ::GetTickCount()) <= 0) return status;
        ::Sleep(5);
    }
    HoldState("held");
    Record(L"held", name, 0);
    ::Sleep(seconds * 1000);
    ::RegCloseKey(key);
    return ERROR_SUCCESS;
}

// With read sharing other programs still read the file but cannot delete,
// rename or write it; without sharing they cannot even read it.
LONG HoldFile(const std::wstring& path, DWORD seconds, bool shareRead) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, shareRead ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<LONG>(::GetLastError());
    HoldState("held");
    Record(L"held-file", path, 0);
    ::Sleep(seconds * 1000);
    ::CloseHandle(file);
    return ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return Usage();
    const std::wstring command = argv[1], name = argv[2];
    LONG result;
    if (command == L"load" && argc == 4) {
        EnablePrivilege(L"SeRestorePrivilege");
        EnablePrivilege(L"SeBackupPrivilege");
        result = ::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), argv[3]);
    } else if (command == L"unload" && argc == 3) {
        EnablePrivilege(L"SeRestorePrivilege");
        EnablePrivilege(L"SeBackupPrivilege");
        result = ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
    } else if (command == L"query" && (argc == 4 || argc == 5)) {
        result = Query(name, argc == 5 ? argv[3] : L"", argv[argc - 1]);
    } else if (command == L"hold" && (argc == 4 || argc == 5)) {
        const bool wait = argc == 5 && std::wstring(argv[4]) == L"--wait";
        if (argc == 5 && !wait) return Usage();
        result = Hold(name, static_cast<DWORD>(_wtoi(argv[3])), wait);
    } else if (command == L"hold-file" && (argc == 4 || argc == 6)) {
        const std::wstring share = argc == 6 ? argv[5] : L"read";
        if ((argc == 6 && std::wstring(argv[4]) != L"--share") || (share != L"read" && share != L"none"))
            return Usage();
        result = HoldFile(name, static_cast<DWORD>(_wtoi(argv[3])), share == L"read");
    } else {
        return Usage();
    }
    Record(command, name, result);
    return static_cast<int>(result);
}
