// The check that runs before every build: everything the build needs is
// present and usable, the discovered facts go into the primary build
// configuration, and the installed WinRE's backup in the program folder's
// WinRE_Backup is made or refreshed.
#pragma once
#include <atomic>

namespace qf {

struct WorkerState;

// Codes of the check's finished note (besides the "Done" codes below).
inline constexpr int kCheckFailed = 2;
inline constexpr int kCheckWinRENotFound = 21;  // the page offers the WinRE search
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckCanceled = 1;
inline constexpr int kCheckPassedWithWarnings = 3;
// An unattended CVW run whose backup was restored: no build follows.
inline constexpr int kCheckBuildNotRequired = 30;

// Stage code of the backup copy's progress notes.
inline constexpr int kCheckPhaseBackupCopy = 3;

// Exit codes of an unattended build that the check sets.
enum RequirementsExitCodes : int {
    kExitBackupFailed = 8,
    kExitCorvaneNotFound = 100,
    kExitDismNotFound = 102,
    kExitDismVersion = 103,
    kExitWinRENotFound = 104,
    kExitSelectedWimUnsuitable = 105,
    kExitQFLauncherUnusable = 107,
    kExitCorvaneTooOld = 108,
    kExitInstalledWinREMissing = 109,
};

// The wizard worker's function: the notes go to the state's window
// (status code 1 marks a warning), the findings into PrimaryBuildConfig()
// and the log; an error ends it with one finished note (kCheckFailed or
// kCheckWinRENotFound) and, unattended, the process exit code; otherwise it
// ends with the finished note "Done" and kCheckPassed,
// kCheckPassedWithWarnings or kCheckCanceled.
void RequirementsCheckWorker(WorkerState& state);

// Set while the check runs a step that must not be interrupted; the
// requirements page then answers Cancel with a beep only.
std::atomic<bool>& UninterruptibleStep();

}  // namespace qf
