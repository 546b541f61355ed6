// The decisions of the requirements check that need no system: minimum
// versions of the maker's programs, whether the WinRE backup is renewed and
// under which name an old one is kept, the status line of an installed
// build, the WinRE compatibility warnings and the DISM version rule.
#pragma once
#include <string>

#include "discovery/FileVersion.h"
#include "tools/ImagePrograms.h"
#include "tools/WimInfo.h"

namespace qf {

// Minimums (a negative component means any).
FileVersion MinimumCorvaneVersion();     // corvanew.exe, corvanew64.exe
FileVersion MinimumQFLauncherVersion();  // QFLauncher.exe, QFLauncher64.exe
FileVersion MinimumVarnumVersion();      // win\varnumw.exe, for boot files
FileVersion MinimumIgnisVersion();       // win\ignis.exe, win\ignis64.exe

// The version was read (status 3) and is not older than the minimum.
bool MeetsMinimum(const FileVersion& version, const FileVersion& minimum);

// A located WinRE is copied again when there is no backup, when its own
// version could not be read (major 0), or when it is newer than the backup.
bool BackupNeeded(bool winreLocated, bool backupExists, const WimInfo& installed, const WimInfo& backup);

// "<program folder>\WinRE_Backup\winre_<x64_|x86_|>M.m.b-spb.spl.wim": the
// name an older backup is kept under.
std::wstring VersionedBackupPath(const std::wstring& programFolder, const WimInfo& backup);

// "[QFWinRE x64] CVW=3.6.1.0;..." of an installed build, or empty when the
// image is neither a QFWinRE nor a QFWinPE build.
std::wstring BuildStatusLine(const ImagePrograms& programs);

// The backup against the running Windows (backup present, WinRESource 0).
struct WinRECompatibility {
    bool versionDiffers = false;       // major or minor differ
    bool architectureDiffers = false;  // only when the backup's architecture is known
};
WinRECompatibility CheckWinRECompatibility(const WimInfo& backup, int windowsMajor, int windowsMinor,
                                           bool windows64);

enum class DismVerdict { Usable, Unreadable, Unsupported };
// Before Windows 7 only DISM 6.1 services the images.
DismVerdict CheckDismVersion(const FileVersion& dism, bool windows7OrLater);

}  // namespace qf
