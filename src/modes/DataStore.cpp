#include "modes/DataStore.h"

#include <atomic>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "process/OptionalFunctions.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr int kOpenTries = 20;
constexpr DWORD kOpenPauseMs = 100;
constexpr DWORD kTextBufferBytes = 2048;

bool EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = ::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

// A name no other open store (of any thread or process) uses.
std::wstring FreshKeyName() {
    static std::atomic<unsigned> counter{0};
    return L"QFWinPE_CVW_Data_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(counter.fetch_add(1) + 1);
}

// RegDeleteTreeW is missing before Vista, which the program still starts on.
bool DeleteKeyTree(HKEY parent, const wchar_t* name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        wchar_t child[256];
        DWORD length = 256;
        // A child that cannot go ends the loop rather than being found again.
        while (::RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
               DeleteKeyTree(key, child))
            length = 256;
        ::RegCloseKey(key);
    }
    return ::RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
}

}  // namespace

bool DataStore::Open(const std::wstring& path, bool forWriting) {
    Close();
    const OptionalFunctions& f = Optional();
    if (f.regLoadAppKey == nullptr || f.regGetValue == nullptr) return false;
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        if (attempt > 0) ::Sleep(kOpenPauseMs);
        HKEY key = nullptr;
        if (f.regLoadAppKey(path.c_str(), &key, KEY_ALL_ACCESS, 0, 0) != ERROR_SUCCESS || key == nullptr) continue;
        LONG check = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
        if (check == ERROR_SUCCESS) {
            key_ = key;
            kind_ = Kind::AppHive;
            path_ = path;
            return true;
        }
        // NB: Wine's RegLoadAppKeyW returns success with a key that fails
        // every call (error 6); such a key is not closed.
        if (check == ERROR_INVALID_HANDLE) {
            if (OpenFallback(path, forWriting)) return true;
            continue;
        }
        ::RegCloseKey(key);
    }
    return false;
}

bool DataStore::OpenFallback(const std::wstring& path, bool forWriting) {
    static const bool privileges = EnablePrivilege(L"SeBackupPrivilege") && EnablePrivilege(L"SeRestorePrivilege");
    (void)privileges;
    std::wstring name = FreshKeyName();
    HKEY key = nullptr;
    if (FileExists(path)) {
        if (::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), path.c_str()) != ERROR_SUCCESS) {
            // A failed load leaves an empty key of that name behind in Wine.
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, name.c_str());
            return false;
        }
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
            ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
            return false;
        }
        kind_ = Kind::LoadedHive;
    } else {
        if (!forWriting) return false;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        kind_ = Kind::NewKey;
    }
    key_ = key;
    path_ = path;
    tempName_ = name;
    return true;
}

bool DataStore::Close() {
    if (key_ == nullptr) return true;
    bool ok = !writeFailed_;
    if (kind_ != Kind::AppHive && written_) {
        // Unloading does not write the changes back: save a copy and put it
        // in place of the file. NB: RegSaveKeyW refuses an existing file on
        // Windows, so the copy's name is freed first.
        std::wstring temp = path_ + L".tmp";
        ::DeleteFileW(temp.c_str());
        if (::RegSaveKeyW(key_, temp.c_str(), nullptr) != ERROR_SUCCESS) ok = false;
        ::RegCloseKey(key_);
        key_ = nullptr;
        if (ok && !::MoveFileExW(temp.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            ::DeleteFileW(temp.c_str());
            ok = false;
        }
    } else {
        ::RegCloseKey(key_);
        key_ = nullptr;
    }
    if (kind_ == Kind::LoadedHive) ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, tempName_.c_str());
    if (kind_ == Kind::NewKey) DeleteKeyTree(HKEY_LOCAL_MACHINE, tempName_.c_str());
    kind_ = Kind::None;
    tempName_.clear();
    path_.clear();
    written_ = writeFailed_ = false;
    return ok;
}

std::wstring DataStore::ReadText(const wchar_t* name) const {
    if (key_ == nullptr) return {};
    wchar_t buffer[kTextBufferBytes / sizeof(wchar_t)] = {};
    DWORD size = kTextBufferBytes;
    if (Optional().regGetValue(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    buffer[kTextBufferBytes / sizeof(wchar_t) - 1] = L'\0';
    return buffer;
}

uint32_t DataStore::ReadNumber(const wchar_t* name) const {
    if (key_ == nullptr) return 0;
    DWORD value = 0, size = sizeof(value);
    if (Optional().regGetValue(key_, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

uint64_t DataStore::ReadQword(const wchar_t* name) const {
    if (key_ == nullptr) return 0;
    unsigned char bytes[8] = {};
    DWORD size = sizeof(bytes);
    if (Optional().regGetValue(key_, nullptr, name, RRF_RT_REG_BINARY, nullptr, bytes, &size) != ERROR_SUCCESS ||
        size != sizeof(bytes))
        return 0;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

bool DataStore::WriteValue(const wchar_t* subkey, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) {
    if (key_ == nullptr) return false;
    HKEY target = key_;
    bool ok = subkey == nullptr || ::RegOpenKeyExW(key_, subkey, 0, KEY_SET_VALUE, &target) == ERROR_SUCCESS;
    if (ok) {
        ok = ::RegSetValueExW(target, name, 0, type, data, bytes) == ERROR_SUCCESS;
        if (target != key_) ::RegCloseKey(target);
    }
    (ok ? written_ : writeFailed_) = true;
    return ok;
}

bool DataStore::WriteText(const wchar_t* name, const std::wstring& value, const wchar_t* subkey) {
    DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return WriteValue(subkey, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

bool DataStore::WriteNumber(const wchar_t* name, uint32_t value, const wchar_t* subkey) {
    DWORD number = value;
    return WriteValue(subkey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
}

LONG DataStore::CreateSubkey(const wchar_t* name) {
    if (key_ == nullptr) return ERROR_INVALID_HANDLE;
    HKEY key = nullptr;
    LONG status = ::RegCreateKeyExW(key_, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr);
    if (status == ERROR_SUCCESS) {
        ::RegCloseKey(key);
        written_ = true;
    }
    return status;
}

bool DataStore::WriteBinary(const wchar_t* name, const std::string& bytes) {
    return WriteValue(nullptr, name, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                      static_cast<DWORD>(bytes.size()));
}

bool DataStore::WriteQword(const wchar_t* name, uint64_t value) {
    if (key_ == nullptr) return false;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    bool ok = ::RegSetValueExW(key_, name, 0, REG_BINARY, bytes, sizeof(bytes)) == ERROR_SUCCESS;
    (ok ? written_ : writeFailed_) = true;
    return ok;
}

bool OpenDataStore(const std::wstring& path, DataStore& store, bool forWriting) {
    return store.Open(path, forWriting);
}

bool ReadWimFileFacts(const std::wstring& path, uint64_t& size, uint64_t& lastWrite) {
    size = lastWrite = 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    lastWrite = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool WriteCvwDataStore(const std::wstring& path, const CvwDataValues& v, bool bootWim) {
    DataStore store;
    bool ok = OpenDataStore(path, store, true);
    if (ok) {
        store.WriteText(L"BuilderVer", v.builderVer);
        store.WriteText(L"WindowsName", v.windowsName);
        store.WriteText(L"WindowsVer", v.windowsVer);
        store.WriteText(L"WindowsArch", v.windowsArch);
        store.WriteText(L"WinREVer", v.winreVer);
        store.WriteText(L"WinREArch", v.winreArch);
        store.WriteText(L"BuildID", v.buildId);
        store.WriteNumber(L"CVWBootWIM", v.cvwBootWim);
        store.WriteNumber(L"CVWWinRE", v.cvwWinRE);
        store.WriteNumber(L"UpdateWinRE", v.updateWinRE);
        store.WriteQword(L"WIMSize", v.wimSize);
        store.WriteQword(L"WIMDateModified", v.wimDateModified);
        store.WriteText(L"Version_CVW", v.versionCvw);
        store.WriteText(L"Version_Ostrane", v.versionOstrane);
        store.WriteText(L"Version_Brindle", v.versionBrindle);
        store.WriteText(L"Version_Coppice", v.versionCoppice);
        store.WriteText(L"Version_Varnum", v.versionVarnum);
        store.WriteText(L"Version_QFLauncher", v.versionQFLauncher);
        ok = store.Close();
    }
    if (!ok) {
        std::wstring mode = ResourceText::Load(bootWim ? IDS_CVW_BOOTWIM_NAME : IDS_CVW_WINRE_NAME).Wide();
        BuildLog::LogLine(FormatText(ResourceText::Load(IDS_CVW_FMT_ERR_SAVE_DATA).Wide(), mode.c_str()));
    }
    return ok;
}

}  // namespace qf
