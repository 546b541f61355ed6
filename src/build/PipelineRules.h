// The decisions of the build worker that need no system: the title line's
// pieces, the options a run changes for itself, where a QFWinRE build copies
// its source from, the final status and the numbers of a failure line.
#pragma once
#include <cstdint>
#include <vector>

namespace qf {

// The numbered texts of the title line "Creating %s build[ (Architecture: x86)][ (suffix)]";
// 0 where a piece is left out.
struct TitleTexts {
    unsigned project = 0;
    unsigned architectureClose = 0;  // QFWinPE only: ": AMD64)" or ": x86)"
    unsigned suffix = 0;             // build types 0, 3, 4 and 5
};
TitleTexts ChooseTitleTexts(int projectType, int architecture, int buildType);

// The options of one run, before and after the run's own changes.
struct RunOptions {
    bool pauseBuild = false;
    bool optimizeWim = false;
    bool optimizeWinREWim = false;
    bool addInstalledDrivers = false;
    bool buildScript = false;
    bool useStartnetCmd = false;
};
// The three values the CVW build types take from [CVWWinRE] instead.
struct CvwBuildOptions {
    bool optimizeWim = true;
    bool addInstalledDrivers = true;
    bool allowBuildScript = false;
    int minFreeSpace = 15;  // MiB
};
struct EffectiveOptions {
    RunOptions options;
    bool optimizeAfterUnmount = false;  // the flag the run looks at after unmounting
    bool buildScriptDisabledNote = false;  // log "Info: Using BuildScript disabled for build"
};
// hostMajor/hostMinor: the running Windows; optimizing in the CVW types needs Windows 8 (6.2).
EffectiveOptions ChooseEffectiveOptions(const RunOptions& project, const CvwBuildOptions& cvw, int buildType,
                                        bool unattended, int hostMajor, int hostMinor);

// The source of a QFWinRE build's working copy.
enum class WinRESource { SelectedWim, InstalledWinRE, Backup };
struct WinRESourceChoice {
    WinRESource source = WinRESource::Backup;
    bool switchedToBackup = false;  // logged "Switching to WinRE_Backup WIM"
};
WinRESourceChoice ChooseWinRESource(int buildType, bool useSelectedWim, bool allowSelectedWimReplaceWinRE,
                                    int hostMajor, int hostMinor, uint64_t winreFreeSpaceMiB, int minFreeSpaceMiB);

// Text of the last status line, the first that applies.
unsigned FinalStatusText(bool canceled, bool failed, bool warnings);
// Code of the finished note: 1 canceled, 2 failed, else 0 (warnings too).
int FinishedCode(bool canceled, bool failed);

// The second number of a "(%d,0x%X)" failure line: the last exit code for
// a result that carries one (kDismExitCode), 0 for any other result.
uint32_t ReportedExitCode(int result, uint32_t lastExitCode);

// What the log gets under "Warning: Unable to successfully optimize WIM".
enum class OptimizeDetail { None, OutputLines, TooOld, ManyImages };
OptimizeDetail OptimizeWarningDetail(int result);

// The positions of "Preparing to unmount image": 0, 5, 10 ... 100.
std::vector<int32_t> PrepareUnmountPositions();

// What the unmount loop does after the user chose Retry for the n-th time
// (1-based): the first retry only repeats, later ones clean up first.
bool CleanUpBeforeUnmountRetry(int retryNumber);

}  // namespace qf
