#include "drivers/WiFiExport.h"

#include <type_traits>

#include "build/BuildRun.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "drivers/WiFiExportRules.h"
#include "modes/DataStore.h"
#include "process/OptionalFunctions.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr DWORD kClientVersion = 2;

void Log(const std::wstring& line) { BuildLog::LogLine(line); }

// A name of a fixed-size field, which the system fills without a
// guaranteed terminator at full length.
std::wstring FieldText(const WCHAR* field, size_t count) {
    size_t length = 0;
    while (length < count && field[length] != L'\0') ++length;
    return std::wstring(field, length);
}

// One hive, one counter across both sources.
class ProfileWriter {
public:
    explicit ProfileWriter(DataStore& store) : store_(store) {}

    // Writes the next Profile%03d key; logs the save error and gives the
    // number back when the key cannot be made.
    bool Write(const std::wstring& name, const std::wstring& xml, bool connect, bool systemProfile) {
        const std::wstring key = ProfileKeyName(count_ + 1);
        if (store_.CreateSubkey(key.c_str()) != ERROR_SUCCESS) {
            Log(FormatText(Text(IDS_WIFI_FMT_PROFILE_SAVE_ERROR).c_str(), name.c_str()));
            return false;
        }
        ++count_;
        store_.WriteNumber(L"Connect", connect ? 1 : 0, key.c_str());
        store_.WriteNumber(L"SystemProfile", systemProfile ? 1 : 0, key.c_str());
        store_.WriteText(L"Name", name, key.c_str());
        store_.WriteText(L"Profile", xml, key.c_str());
        return true;
    }
    int Count() const { return count_; }

private:
    DataStore& store_;
    int count_ = 0;
};

// The profiles of one interface.
int ExportInterfaceProfiles(HANDLE client, const WLAN_INTERFACE_INFO& info, const std::wstring& connectedName,
                            const WlanCalls& calls, bool clearText, ProfileWriter& writer) {
    PWLAN_PROFILE_INFO_LIST list = nullptr;
    DWORD error = calls.getProfileList(client, &info.InterfaceGuid, nullptr, &list);
    if (error != ERROR_SUCCESS) {
        Log(FormatText(Text(IDS_WIFI_FMT_ERR_LIST).c_str(), static_cast<unsigned>(error)));
        if (list) calls.freeMemory(list);
        return 0;
    }
    int exported = 0;
    for (DWORD i = 0; list && i < list->dwNumberOfItems; ++i) {
        const std::wstring name = FieldText(list->ProfileInfo[i].strProfileName, WLAN_MAX_NAME_LENGTH);
        LPWSTR xml = nullptr;
        // NB: in and out: the call writes the profile's own flags back, so
        // a value kept from the last profile would drop the clear key.
        DWORD flags = clearText ? WLAN_PROFILE_GET_PLAINTEXT_KEY : 0;
        DWORD access = 0;
        error = calls.getProfile(client, &info.InterfaceGuid, name.c_str(), nullptr, &xml, &flags, &access);
        if (error != ERROR_SUCCESS || xml == nullptr) {
            Log(FormatText(Text(IDS_WIFI_FMT_PROFILE_ERROR).c_str(), name.c_str(), static_cast<unsigned>(error)));
            if (xml) calls.freeMemory(xml);
            continue;
        }
        const bool connected = !connectedName.empty() && name == connectedName;
        if (writer.Write(name, xml, connected, true)) {
            std::wstring line = FormatText(Text(IDS_WIFI_FMT_PROFILE_EXPORTED).c_str(), name.c_str());
            if (connected) line += L" " + Text(IDS_WIFI_CONNECTED);
            Log(line);
            ++exported;
        }
        calls.freeMemory(xml);
    }
    if (list) calls.freeMemory(list);
    return exported;
}

// False when the export ends here (no WLAN handle or no interface list).
bool ExportSystemProfiles(const WlanCalls& calls, bool clearText, ProfileWriter& writer) {
    Log(Text(IDS_LPD_EXPORTING_WIFI));
    HANDLE client = nullptr;
    DWORD negotiated = 0;
    DWORD error = calls.openHandle(kClientVersion, nullptr, &negotiated, &client);
    if (error != ERROR_SUCCESS) {
        Log(FormatText(Text(IDS_WIFI_FMT_ERR_OPEN).c_str(), static_cast<unsigned>(error)));
        return false;
    }
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    error = calls.enumInterfaces(client, nullptr, &interfaces);
    if (error != ERROR_SUCCESS || interfaces == nullptr) {
        Log(FormatText(Text(IDS_WIFI_FMT_ERR_ENUM).c_str(), static_cast<unsigned>(error)));
        if (interfaces) calls.freeMemory(interfaces);
        calls.closeHandle(client, nullptr);
        return false;
    }
    int exported = 0;
    for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
        const WLAN_INTERFACE_INFO& info = interfaces->InterfaceInfo[i];
        const bool connected = info.isState == wlan_interface_state_connected;
        const std::wstring description = FieldText(info.strInterfaceDescription, WLAN_MAX_NAME_LENGTH);
        Log(FormatText(Text(IDS_WIFI_FMT_INTERFACE).c_str(), static_cast<int>(i), description.c_str(),
                       Text(connected ? IDS_WIFI_CONNECTED : IDS_WIFI_NOT_CONNECTED).c_str()));
        std::wstring connectedName;
        if (connected) {
            DWORD size = 0;
            PVOID data = nullptr;
            WLAN_OPCODE_VALUE_TYPE valueType = wlan_opcode_value_type_invalid;
            error = calls.queryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr,
                                         &size, &data, &valueType);
            if (error != ERROR_SUCCESS || data == nullptr || size < sizeof(WLAN_CONNECTION_ATTRIBUTES)) {
                Log(FormatText(Text(IDS_WIFI_FMT_ERR_QUERY).c_str(), static_cast<unsigned>(error)));
            } else {
                const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
                connectedName = FieldText(attributes->strProfileName, WLAN_MAX_NAME_LENGTH);
            }
            if (data) calls.freeMemory(data);
        }
        exported += ExportInterfaceProfiles(client, info, connectedName, calls, clearText, writer);
    }
    calls.freeMemory(interfaces);
    calls.closeHandle(client, nullptr);
    if (exported == 0) Log(Text(IDS_WIFI_NO_PROFILES));
    return true;
}

void ExportProfileFiles(const std::wstring& folder, ProfileWriter& writer) {
    Log(Text(IDS_WIFI_EXPORTING_FILES));
    int exported = 0;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((folder + L"\\Wi-Fi*.xml").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string bytes;
            DWORD error = 0;
            if (!ReadFileBytes(folder + L"\\" + found.cFileName, bytes, error)) continue;
            const ProfileFile file = ReadProfileFile(bytes);
            if (!file.counts || file.name.empty()) continue;
            Log(FormatText(Text(IDS_WIFI_FMT_EXPORTING_FILE).c_str(), found.cFileName));
            if (writer.Write(file.name, file.xml, file.connect, false)) {
                Log(FormatText(Text(IDS_WIFI_FMT_PROFILE_EXPORTED).c_str(), file.name.c_str()));
                ++exported;
            }
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    if (exported == 0) Log(Text(IDS_WIFI_NO_PROFILES));
}

void LogCannotSave() {
    Log(Text(IDS_LPD_EXPORTING_WIFI));
    Log(Text(IDS_WIFI_ERR_SAVE_DATA));
}

}  // namespace

bool WlanCalls::Complete() const {
    return openHandle && closeHandle && enumInterfaces && queryInterface && getProfileList && getProfile &&
           freeMemory;
}

WlanCalls SystemWlanCalls() {
    const OptionalFunctions& f = Optional();
    WlanCalls calls;
    auto bind = [](auto& target, FARPROC source) {
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(reinterpret_cast<void*>(source));
    };
    bind(calls.openHandle, f.wlanOpenHandle);
    bind(calls.closeHandle, f.wlanCloseHandle);
    bind(calls.enumInterfaces, f.wlanEnumInterfaces);
    bind(calls.queryInterface, f.wlanQueryInterface);
    bind(calls.getProfileList, f.wlanGetProfileList);
    bind(calls.getProfile, f.wlanGetProfile);
    bind(calls.freeMemory, f.wlanFreeMemory);
    return calls;
}

int ExportWiFiProfiles(const std::wstring& hivePath, const WlanCalls& calls, const WiFiExportOptions& options) {
    if (!calls.Complete()) {
        Log(Text(IDS_LPD_EXPORTING_WIFI));
        Log(Text(IDS_WIFI_NOT_SUPPORTED));
        return -1;
    }
    // A source image that is an earlier build must not carry old keys along.
    for (const wchar_t* suffix : {L"", L".LOG1", L".LOG2"}) ::DeleteFileW((hivePath + suffix).c_str());

    DataStore store;
    if (!OpenDataStore(hivePath, store, true)) {
        LogCannotSave();
        return -1;
    }
    store.WriteNumber(L"AutoConnect", options.autoConnect ? 1 : 0);
    store.WriteNumber(L"ProfileCount", 0);
    ProfileWriter writer(store);
    bool goOn = true;
    if (options.type == kWiFiSystemAndFiles || options.type == kWiFiSystemOnly)
        goOn = ExportSystemProfiles(calls, options.clearText, writer);
    if (goOn && (options.type == kWiFiSystemAndFiles || options.type == kWiFiFilesOnly))
        ExportProfileFiles(options.fileFolder, writer);
    if (goOn) store.WriteNumber(L"ProfileCount", static_cast<uint32_t>(writer.Count()));
    if (!store.Close()) {
        Log(Text(IDS_WIFI_ERR_SAVE_DATA));
        return -1;
    }
    return writer.Count();
}

void ExportWifiProfilesToImage(BuildRun& run, const std::wstring& hivePath) {
    const BuildConfig& c = run.config;
    WiFiExportOptions options;
    options.type = c.wifiExportType;
    options.clearText = c.wifiExportClearText;
    options.autoConnect = c.wifiAutoConnect;
    options.fileFolder = c.programFolder;
    ExportWiFiProfiles(hivePath, SystemWlanCalls(), options);
}

}  // namespace qf
