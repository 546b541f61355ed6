// The simulated host's WLAN API: the seven functions the builder binds,
// answering from C:\simhost\wlan\store.txt as the system answers from its
// saved networks. Tab-separated lines, each profile under the interface
// line above it, in preference order:
//   interface  {GUID}  connected|disconnected  description
//   connected  profile name            (the interface's current connection)
//   profile    name  all-user|user  C:\path\profile.xml
// The XML files hold the profiles with their keys in clear text; without
// WLAN_PROFILE_GET_PLAINTEXT_KEY a key comes back protected.
// Every call is recorded in C:\simhost\calls.log as
//   wlanapi <TAB> function <TAB> interface <TAB> profile <TAB> flags=IN <TAB> result
// (never XML or a key). Faults in C:\simhost\wlan\config.txt, one a line:
//   fail open|enum|query|list|get|close N|* exit=CODE   (the Nth call or every one)
#include <windows.h>
#include <objbase.h>
#include <wlanapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPlainTextKey = 4;  // WLAN_PROFILE_GET_PLAINTEXT_KEY
constexpr DWORD kNotConnected = 5023;  // ERROR_INVALID_STATE
const wchar_t kStore[] = L"C:\\simhost\\wlan\\store.txt";
const wchar_t kConfig[] = L"C:\\simhost\\wlan\\config.txt";
const wchar_t kCalls[] = L"C:\\simhost\\calls.log";
// The protected form's head: what the system's encrypted key blobs begin with.
const wchar_t kBlobHead[] = L"01000000D08C9DDF0115D1118C7A00C04FC297EB";

struct StoredProfile {
    std::wstring name;
    DWORD flags = 0;
    std::wstring file;
};
struct StoredInterface {
    GUID guid{};
    bool connected = false;
    std::wstring description;
    std::wstring connection;
    std::vector<StoredProfile> profiles;
};

CRITICAL_SECTION lock;
std::set<void*> blocks;
std::set<HANDLE> clients;
unsigned nextClient = 1;
int counts[6] = {};  // calls per fault operation

std::string Utf8(const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& bytes) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

bool ReadBytes(const wchar_t* path, std::string& bytes) {
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    bytes.clear();
    while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return true;
}

std::vector<std::wstring> Lines(const wchar_t* path) {
    std::string bytes;
    std::vector<std::wstring> lines;
    if (!ReadBytes(path, bytes)) return lines;
    std::wstring text = Wide(bytes), line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::wstring> Split(const std::wstring& line, wchar_t separator) {
    std::vector<std::wstring> fields;
    size_t start = 0, at;
    while ((at = line.find(separator, start)) != std::wstring::npos) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<StoredInterface> LoadStore() {
    std::vector<StoredInterface> store;
    for (const std::wstring& line : Lines(kStore)) {
        std::vector<std::wstring> f = Split(line, L'\t');
        if (f[0] == L"interface" && f.size() >= 4) {
            StoredInterface i;
            if (::CLSIDFromString(f[1].c_str(), &i.guid) != NOERROR) continue;
            i.connected = f[2] == L"connected";
            i.description = f[3];
            store.push_back(i);
        } else if (f[0] == L"connected" && f.size() >= 2 && !store.empty()) {
            store.back().connection = f[1];
        } else if (f[0] == L"profile" && f.size() >= 4 && !store.empty()) {
            store.back().profiles.push_back({f[1], f[2] == L"user" ? static_cast<DWORD>(WLAN_PROFILE_USER) : 0, f[3]});
        }
    }
    return store;
}

std::wstring GuidText(const GUID* guid) {
    if (!guid) return L"";
    wchar_t text[40] = {};
    ::StringFromGUID2(*guid, text, 40);
    return text;
}

void Record(const wchar_t* function, const std::wstring& interfaceText, const std::wstring& profile,
            const std::wstring& flags, const std::wstring& result) {
    std::wstring line = L"wlanapi\t" + std::wstring(function) + L"\t" + interfaceText + L"\t" + profile + L"\tflags=" +
                        flags + L"\t" + result + L"\r\n";
    std::string bytes = Utf8(line);
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = ::CreateFileW(kCalls, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            ::CloseHandle(file);
            return;
        }
        ::Sleep(10);
    }
}

std::wstring Number(DWORD value) { return std::to_wstring(value); }

enum Operation { kOpen, kEnum, kQuery, kList, kGet, kClose };
const wchar_t* const kOperationNames[] = {L"open", L"enum", L"query", L"list", L"get", L"close"};

// The configured error of this call of the operation, 0 for none.
DWORD Fault(Operation op) {
    const int n = ++counts[op];
    for (const std::wstring& line : Lines(kConfig)) {
        std::vector<std::wstring> w = Split(line, L' ');
        if (w.size() < 4 || w[0] != L"fail" || w[1] != kOperationNames[op]) continue;
        if (w[2] != L"*" && _wtoi(w[2].c_str()) != n) continue;
        if (w[3].rfind(L"exit=", 0) == 0) return static_cast<DWORD>(wcstoul(w[3].c_str() + 5, nullptr, 0));
    }
    return 0;
}

void* Allocate(size_t bytes) {
    void* block = ::calloc(1, bytes ? bytes : 1);
    blocks.insert(block);
    return block;
}

const StoredInterface* FindInterface(const std::vector<StoredInterface>& store, const GUID* guid) {
    if (!guid) return nullptr;
    for (const StoredInterface& i : store)
        if (::IsEqualGUID(i.guid, *guid)) return &i;
    return nullptr;
}

bool KnownClient(HANDLE client) { return clients.count(client) != 0; }

// The key replaced by a blob of the protected form. The blob is made from
// the profile's name, so that nothing of the key's bytes reaches it.
std::wstring Protect(std::wstring xml, const std::wstring& name) {
    const std::wstring open = L"<keyMaterial>", close = L"</keyMaterial>";
    size_t start = xml.find(open);
    if (start == std::wstring::npos) return xml;
    size_t end = xml.find(close, start);
    if (end == std::wstring::npos) return xml;
    unsigned hash = 2166136261u;
    for (wchar_t c : name) hash = (hash ^ c) * 16777619u;
    std::wstring blob = kBlobHead;
    wchar_t digits[9];
    for (int i = 0; i < 24; ++i) {
        hash = hash * 1103515245u + 12345u;
        swprintf(digits, 9, L"%08X", hash);
        blob += digits;
    }
    xml.replace(start + open.size(), end - start - open.size(), blob);
    const std::wstring clear = L"<protected>false</protected>";
    size_t flag = xml.find(clear);
    if (flag != std::wstring::npos) xml.replace(flag, clear.size(), L"<protected>true</protected>");
    return xml;
}

struct Lock {
    Lock() { ::EnterCriticalSection(&lock); }
    ~Lock() { ::LeaveCriticalSection(&lock); }
};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::InitializeCriticalSection(&lock);
        // A copy loaded from anywhere but a system folder says so.
        wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {}, wow[MAX_PATH] = {};
        ::GetModuleFileNameW(instance, path, MAX_PATH);
        ::GetSystemDirectoryW(system, MAX_PATH);
        ::GetSystemWow64DirectoryW(wow, MAX_PATH);
        std::wstring folder(path);
        folder = folder.substr(0, folder.rfind(L'\\'));
        if (::lstrcmpiW(folder.c_str(), system) != 0 && ::lstrcmpiW(folder.c_str(), wow) != 0)
            Record(L"planted", L"", path, L"", L"loaded");
    }
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI WlanOpenHandle(DWORD version, PVOID, PDWORD negotiated, PHANDLE client) {
    Lock held;
    DWORD result = Fault(kOpen);
    if (!result && (version != 1 && version != 2)) result = ERROR_INVALID_PARAMETER;
    if (!result && (!negotiated || !client)) result = ERROR_INVALID_PARAMETER;
    if (!result) {
        *negotiated = version;
        *client = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(nextClient++));
        clients.insert(*client);
    }
    Record(L"WlanOpenHandle", L"", L"", Number(version), Number(result));
    return result;
}

__declspec(dllexport) DWORD WINAPI WlanCloseHandle(HANDLE client, PVOID) {
    Lock held;
    DWORD result = Fault(kClose);
    if (!result && !KnownClient(client)) result = ERROR_INVALID_HANDLE;
    if (!result) clients.erase(client);
    Record(L"WlanCloseHandle", L"", L"", L"", Number(result) + L" outstanding=" + Number(static_cast<DWORD>(blocks.size())));
    return result;
}

__declspec(dllexport) DWORD WINAPI WlanEnumInterfaces(HANDLE client, PVOID, PWLAN_INTERFACE_INFO_LIST* list) {
    Lock held;
    DWORD result = Fault(kEnum);
    if (!result && !KnownClient(client)) result = ERROR_INVALID_HANDLE;
    if (!result && !list) result = ERROR_INVALID_PARAMETER;
    if (!result) {
        std::vector<StoredInterface> store = LoadStore();
        auto* out = static_cast<PWLAN_INTERFACE_INFO_LIST>(Allocate(
            offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) + (store.size() + 1) * sizeof(WLAN_INTERFACE_INFO)));
        out->dwNumberOfItems = static_cast<DWORD>(store.size());
        for (size_t i = 0; i < store.size(); ++i) {
            WLAN_INTERFACE_INFO& info = out->InterfaceInfo[i];
            info.InterfaceGuid = store[i].guid;
            ::lstrcpynW(info.strInterfaceDescription, store[i].description.c_str(), WLAN_MAX_NAME_LENGTH);
            info.isState = store[i].connected ? wlan_interface_state_connected : wlan_interface_state_disconnected;
        }
        *list = out;
    }
    Record(L"WlanEnumInterfaces", L"", L"", L"", Number(result));
    return result;
}

__declspec(dllexport) DWORD WINAPI WlanQueryInterface(HANDLE client, const GUID* guid, WLAN_INTF_OPCODE code, PVOID,
                                                      PDWORD size, PVOID* data, PWLAN_OPCODE_VALUE_TYPE type) {
    Lock held;
    DWORD result = Fault(kQuery);
    std::vector<StoredInterface> store = LoadStore();
    const StoredInterface* i = FindInterface(store, guid);
    if (!result && !KnownClient(client)) result = ERROR_INVALID_HANDLE;
    if (!result && (!i || !size || !data || code != wlan_intf_opcode_current_connection))
        result = ERROR_INVALID_PARAMETER;
    if (!result && (!i->connected || i->connection.empty())) result = kNotConnected;
    if (!result) {
        auto* attributes = static_cast<PWLAN_CONNECTION_ATTRIBUTES>(Allocate(sizeof(WLAN_CONNECTION_ATTRIBUTES)));
        attributes->isState = wlan_interface_state_connected;
        attributes->wlanConnectionMode = wlan_connection_mode_profile;
        ::lstrcpynW(attributes->strProfileName, i->connection.c_str(), WLAN_MAX_NAME_LENGTH);
        *size = sizeof(WLAN_CONNECTION_ATTRIBUTES);
        *data = attributes;
        if (type) *type = wlan_opcode_value_type_query_only;
    }
    Record(L"WlanQueryInterface", GuidText(guid), L"", Number(code), Number(result));
    return result;
}

__declspec(dllexport) DWORD WINAPI WlanGetProfileList(HANDLE client, const GUID* guid, PVOID,
                                                      PWLAN_PROFILE_INFO_LIST* list) {
    Lock held;
    DWORD result = Fault(kList);
    std::vector<StoredInterface> store = LoadStore();
    const StoredInterface* i = FindInterface(store, guid);
    if (!result && !KnownClient(client)) result = ERROR_INVALID_HANDLE;
    if (!result && (!i || !list)) result = ERROR_INVALID_PARAMETER;
    if (!result) {
        auto* out = static_cast<PWLAN_PROFILE_INFO_LIST>(
            Allocate(sizeof(WLAN_PROFILE_INFO_LIST) + i->profiles.size() * sizeof(WLAN_PROFILE_INFO)));
        out->dwNumberOfItems = static_cast<DWORD>(i->profiles.size());
        for (size_t p = 0; p < i->profiles.size(); ++p) {
            ::lstrcpynW(out->ProfileInfo[p].strProfileName, i->profiles[p].name.c_str(), WLAN_MAX_NAME_LENGTH);
            out->ProfileInfo[p].dwFlags = i->profiles[p].flags;
        }
        *list = out;
    }
    Record(L"WlanGetProfileList", GuidText(guid), L"", L"", Number(result));
    return result;
}

__declspec(dllexport) DWORD WINAPI WlanGetProfile(HANDLE client, const GUID* guid, LPCWSTR name, PVOID, LPWSTR* xml,
                                                  DWORD* flags, PDWORD access) {
    Lock held;
    const DWORD flagsIn = flags ? *flags : 0;
    const std::wstring profileName = name ? name : L"";
    DWORD result = Fault(kGet);
    std::vector<StoredInterface> store = LoadStore();
    const StoredInterface* i = FindInterface(store, guid);
    if (!result && !KnownClient(client)) result = ERROR_INVALID_HANDLE;
    if (!result && (!i || !name || !xml)) result = ERROR_INVALID_PARAMETER;
    const StoredProfile* profile = nullptr;
    if (!result) {
        for (const StoredProfile& p : i->profiles)
            if (p.name == profileName) profile = &p;
        if (!profile) result = ERROR_NOT_FOUND;
    }
    std::string bytes;
    if (!result && !ReadBytes(profile->file.c_str(), bytes)) result = ERROR_FILE_NOT_FOUND;
    if (!result) {
        std::wstring text = Wide(bytes);
        if (!(flagsIn & kPlainTextKey)) text = Protect(text, profile->name);
        auto* out = static_cast<wchar_t*>(Allocate((text.size() + 1) * sizeof(wchar_t)));
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        *xml = out;
        if (flags) *flags = profile->flags;
        if (access) *access = 0x20000 | 0x1;  // read and execute, as for an administrator
    }
    Record(L"WlanGetProfile", GuidText(guid), profileName, flags ? Number(flagsIn) : L"null", Number(result));
    return result;
}

__declspec(dllexport) VOID WINAPI WlanFreeMemory(PVOID block) {
    Lock held;
    if (!blocks.erase(block)) {
        Record(L"WlanFreeMemory", L"", L"", L"", L"bad-free");
        return;
    }
    ::free(block);
}

}  // extern "C"
