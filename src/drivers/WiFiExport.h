// The export of the running system's Wi-Fi profiles and of the profile files
// in the program folder into a hive file in the image, which the image's
// Wi-Fi initialization reads after booting.
#pragma once
#include <windows.h>
#include <wlanapi.h>

#include <string>

// The header of this toolchain lacks it: WlanGetProfile gives the network
// key in clear text (the process must be elevated).
#ifndef WLAN_PROFILE_GET_PLAINTEXT_KEY
#define WLAN_PROFILE_GET_PLAINTEXT_KEY 4
#endif

namespace qf {

struct BuildRun;

// The seven WLAN functions, the system's or a test's. The export runs only
// when all seven are there.
struct WlanCalls {
    DWORD(WINAPI* openHandle)(DWORD, PVOID, PDWORD, PHANDLE) = nullptr;
    DWORD(WINAPI* closeHandle)(HANDLE, PVOID) = nullptr;
    DWORD(WINAPI* enumInterfaces)(HANDLE, PVOID, PWLAN_INTERFACE_INFO_LIST*) = nullptr;
    DWORD(WINAPI* queryInterface)
    (HANDLE, const GUID*, WLAN_INTF_OPCODE, PVOID, PDWORD, PVOID*, PWLAN_OPCODE_VALUE_TYPE) = nullptr;
    DWORD(WINAPI* getProfileList)(HANDLE, const GUID*, PVOID, PWLAN_PROFILE_INFO_LIST*) = nullptr;
    DWORD(WINAPI* getProfile)(HANDLE, const GUID*, LPCWSTR, PVOID, LPWSTR*, DWORD*, PDWORD) = nullptr;
    VOID(WINAPI* freeMemory)(PVOID) = nullptr;

    bool Complete() const;
};

// The functions bound at start-up (all null when wlanapi.dll lacks one).
WlanCalls SystemWlanCalls();

enum WiFiExportType : int { kWiFiSystemAndFiles = 0, kWiFiSystemOnly = 1, kWiFiFilesOnly = 2 };

struct WiFiExportOptions {
    int type = kWiFiSystemAndFiles;
    bool clearText = false;    // ask for the network keys in clear text
    bool autoConnect = false;  // the image connects the connected profiles by itself
    std::wstring fileFolder;   // searched for "Wi-Fi*.xml"
};

// Writes the hive at hivePath (an old one and its transaction logs are
// deleted first) and logs every step at level 1; nothing else reports.
// Returns the number of profiles written, -1 when there is no hive.
int ExportWiFiProfiles(const std::wstring& hivePath, const WlanCalls& calls, const WiFiExportOptions& options);

// The build's call: the system's functions, the run's options and the
// program folder's files.
void ExportWifiProfilesToImage(BuildRun& run, const std::wstring& hivePath);

}  // namespace qf
