// The [CVWWinRE] settings of the automated CVW modes. For now only the keys
// that a build reads; the rebuild tests bring the rest.
#pragma once
#include <string>

namespace qf {

struct CvwSettings {
    bool optimizeWim = true;          // OptimizeWIM
    bool addInstalledDrivers = true;  // AddInstalledDrivers
    bool allowBuildScript = false;    // AllowBuildScript
    int minFreeSpace = 15;            // MinFreeSpace, MiB on the installed WinRE's volume
};

// Process-wide; the requirements check loads it at its start.
CvwSettings& Cvw();

// Reads the keys from the settings file at path; a file that cannot be
// opened gives the defaults.
void LoadCVWSettings(const std::wstring& settingsPath, CvwSettings& settings);

}  // namespace qf
