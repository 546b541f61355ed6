#include "core/HostInfo.h"

#include "core/WinHandles.h"

namespace qf {
namespace {

HostInfo& HostRecord() {
    static HostInfo host;
    return host;
}

std::wstring ReadEnvironment(const wchar_t* name) {
    wchar_t buffer[101];
    DWORD length = ::GetEnvironmentVariableW(name, buffer, 101);
    if (length == 0 || length > 100) return {};  // a longer value counts as empty
    return std::wstring(buffer, length);
}

std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name) {
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    if (size > 4096) size = 4096;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

std::optional<uint32_t> ReadDword(HKEY key, const wchar_t* name) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

}  // namespace

HostFacts ReadHostFacts() {
    HostFacts f;
    f.processorArchitecture = ReadEnvironment(L"PROCESSOR_ARCHITECTURE");
    f.processorArchitew6432 = ReadEnvironment(L"PROCESSOR_ARCHITEW6432");
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                 KEY_READ | KEY_WOW64_64KEY) == ERROR_SUCCESS) {
        f.keyOpened = true;
        f.productName = ReadString(key.Get(), L"ProductName");
        f.currentBuildNumber = ReadString(key.Get(), L"CurrentBuildNumber");
        f.currentVersion = ReadString(key.Get(), L"CurrentVersion");
        f.currentMajorVersionNumber = ReadDword(key.Get(), L"CurrentMajorVersionNumber");
        if (f.currentMajorVersionNumber) {
            f.currentMinorVersionNumber = ReadDword(key.Get(), L"CurrentMinorVersionNumber");
            f.releaseId = ReadString(key.Get(), L"ReleaseId");
            f.displayVersion = ReadString(key.Get(), L"DisplayVersion");
            f.ubr = ReadDword(key.Get(), L"UBR");
        }
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    f.getVersion = ::GetVersion();
#pragma GCC diagnostic pop
    return f;
}

void ProbeHost() { HostRecord() = HostInfoFromFacts(ReadHostFacts()); }

const HostInfo& Host() { return HostRecord(); }

}  // namespace qf
