// The [CVWWinRE] settings of the automated CVW modes, read again from the
// settings file every time the modes are used.
#pragma once
#include <string>

namespace qf {

struct CvwSettings {
    bool useCvwBootWim = false;       // UseCVWBootWIM: Corvane's request builds CVW BootWIM
    bool rebuildNewerQFVers = true;   // RebuildNewerQFVers
    bool rebuildNewerWinRE = false;   // RebuildNewerWinRE (CVW BootWIM)
    bool addInstalledDrivers = true;  // AddInstalledDrivers
    bool allowInitScript = false;     // AllowInitScript
    bool allowBuildScript = false;    // AllowBuildScript
    bool runWpeinit = true;           // RunWpeinit, a launcher boot value
    bool runNetworkInit = true;       // RunNetworkInit
    bool ignoreDrvType = false;       // IgnoreDrvType
    bool matchDrvLetters = true;      // MatchDrvLetters
    bool optimizeWim = true;          // OptimizeWIM
    bool backup = false;              // Backup
    bool verifyBackup = true;         // VerifyBackup
    bool verifyRestore = true;        // VerifyRestore
    std::wstring backupFolder;        // BackupFolder; an empty value keeps the folder held
    int forceRestartDelay = 10;       // ForceRestartDelay, seconds (5 to 120)
    int minFreeSpace = 15;            // MinFreeSpace, MiB on the installed WinRE's volume (5 or more)
};

// Process-wide; loaded at every use of the modes.
CvwSettings& Cvw();

// Whether an unattended CVW run may restore the mode's backup instead of
// building; true at start, cleared when the user asks for a rebuild.
bool& CvwBackupAllowed();

// Reads the section from the settings file at path (a file that cannot be
// opened gives the defaults) and clears the requirements check's
// Corvane-version-usable and QFLauncher-usable flags of the primary build
// configuration.
void LoadCVWSettings(const std::wstring& settingsPath, CvwSettings& settings);

}  // namespace qf
