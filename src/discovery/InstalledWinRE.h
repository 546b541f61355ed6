// Where the WinRE that Windows uses lives: found the way Windows boots it,
// through the recovery sequence of the current loader entry in the boot
// configuration data ("bcdedit /enum all"), else in the usual recovery
// folders. Also the boot configuration queries of the Boot WIM feature.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/HostInfo.h"

namespace qf {

struct InstalledWinRE {
    std::wstring activeFolder;   // folder of the file named by the recovery sequence, when it exists
    std::wstring fileName;       // empty when nothing was found
    std::wstring locatedFolder;  // where a WinRE file was found, by either way
    uint32_t fileAttributes = 0; // of the file found through the boot configuration
    uint64_t freeSpaceMiB = 0;   // free on the active folder's volume; 0 when unknown

    void Clear() { *this = InstalledWinRE{}; }
};

// Process-wide, reset by every location.
InstalledWinRE& InstalledWinREState();

// What a location did, for the requirements check's report.
struct WinRELocateTrace {
    bool bcdQueried = false;    // bcdedit was run (Windows 7 and later)
    std::wstring bcdFilePath;   // the file the recovery entry names, when it names one
    bool searched = false;      // the default search was made
};

void LocateInstalledWinRE(bool searchDefaults, WinRELocateTrace* trace = nullptr);
// The same on a given Windows and Windows folder (tests play other systems).
void LocateInstalledWinRE(const HostInfo& host, const std::wstring& windowsFolder, bool searchDefaults,
                          WinRELocateTrace* trace);

// The log lines of a location as the requirements check reports it
// ("WinRE located ..." or the warnings); returns the text numbers of the
// warning notes to post, in order: none, one, or both when the entry's file
// is missing and the search found nothing either.
std::vector<UINT> LogInstalledWinRELocation(const InstalledWinRE& winre, const WinRELocateTrace& trace);

// "bcdedit /enum {bootmgr}": the boot manager's device as a drive (C:) or
// volume path; false without a device line.
bool FindBootManagerDevice(std::wstring& device);

// From the current output of RunProcess (a "bcdedit /enum" listing): the
// identifier of the first entry whose description contains text; empty
// when none.
void FindBcdIdentifierByDescription(const std::wstring& text, std::wstring& identifier);

// \Device\HarddiskVolumeN to \\?\Volume{...}\; failures are logged.
bool NtDeviceToVolumePath(const std::wstring& device, std::wstring& volumePath);

}  // namespace qf
