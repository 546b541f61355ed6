// Backups of the CVW builds: each verified CVW build copied into the user's
// [CVWWinRE] BackupFolder, and an unattended run whose backup is still good
// restored from there instead of building. Neither can be cancelled; every
// failure is one "Error:" line in the log and a false result.
#pragma once
#include <cstdint>
#include <string>

#include "winre/FileOperations.h"

namespace qf {

struct WorkerState;
struct CvwSettings;

// Stage codes of the restore's copy and compare notes (the requirements
// page maps them onto its bar).
inline constexpr int32_t kCvwRestorePhaseCopy = 5;
inline constexpr int32_t kCvwRestorePhaseCompare = 6;

// Paths are formed in buffers of this many characters; a longer one fails
// its step rather than being cut.
inline constexpr size_t kCvwMaxPath = 1279;

// What both operations work on besides the mode.
struct CvwBackupPlace {
    std::wstring programFolder;
    std::wstring bootWimFolderName = L"CVW_BootWIM";
    std::wstring winreFolder;    // the installed WinRE's active folder
    std::wstring winreFileName;
    uint32_t winreAttributes = 0;
    bool hostBelow62 = false;    // the data store is copied only then
};

// Type 4 (CVW BootWIM) or 5 (CVW WinRE); any other type, or Backup off,
// returns false without a line in the log. state may be null (no notes).
bool BackupCvwBuild(int buildType, WorkerState* state, const CvwSettings& settings, const CvwBackupPlace& place,
                    const FileOperations& ops);
bool RestoreCvwBuild(int buildType, WorkerState* state, const CvwSettings& settings, const CvwBackupPlace& place,
                     const FileOperations& ops);

// With the process-wide CVW settings, the host, and the system's file
// operations. The backup takes the installed WinRE from the primary build
// configuration (a build has it), the restore from the installed WinRE
// record that the check's rebuild test has just filled.
bool BackupCVWBuild(int buildType, WorkerState* state);
bool RestoreCVWBuild(int buildType, WorkerState* state);

}  // namespace qf
