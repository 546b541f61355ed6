// The state of one build run, local to the build worker: what the stages
// share besides the build configuration. Stages report through it: a stage
// that fails sets failed and the failure text, a warning sets warnings.
#pragma once
#include <string>

#include "build/BuildConfig.h"
#include "build/InstallSubpath.h"
#include "build/PipelineRules.h"
#include "discovery/FileVersion.h"
#include "tools/DismSession.h"

namespace qf {

struct WorkerState;

inline constexpr size_t kMaxFailureTextLength = 500;

// Stage codes of the build's own copy notes.
inline constexpr int32_t kBuildPhaseSourceCopy = 3;
inline constexpr int32_t kBuildPhaseWimCopy = 4;
inline constexpr int32_t kBuildPhaseWimCompare = 5;

// Process exit codes of an unattended build.
enum BuildExitCodes : int {
    kExitBuildCopyFailed = 8,
    kExitDismInitFailed = 30,
    kExitSessionOpenFailed = 31,
    kExitMountCanceled = 200,
    kExitHivesUnreachable = 201,
    kExitSaveFailed = 202,
    kExitUnmountCanceled = 203,
    kExitFreeSpaceUnknown = 204,
    kExitFreeSpaceTooLow = 205,
    kExitBootFileMissing = 206,
};

struct BuildRun {
    BuildRun(WorkerState& workerState, BuildConfig& buildConfig);

    WorkerState& state;
    BuildConfig& config;
    DismSession dism;

    bool canceled = false;
    bool failed = false;
    bool warnings = false;
    std::wstring failureText;

    std::wstring workingWim;   // QFWinRE build\winre.wim, QFWinPE ISO\sources\boot.wim
    std::wstring mountFolder;  // program folder\mount
    FileVersion imageVersion;  // of Windows\System32\winpeshl.exe in the mounted image
    bool image64 = false;
    std::wstring imageSuffix;  // "64" for a 64-bit image
    bool architectureMatch = false;
    CurrentSubpaths subpaths;
    bool optimize = false;     // the flag looked at after unmounting
    CvwBuildOptions cvw;
    // Build type 5: the WinRE volume has room for the later programs
    // (decided by the Corvane stage).
    bool spaceOk = true;
    FileVersion qfLauncherVersion;  // read by the QFLauncher stage
    // QFWinRE: the launcher starts in recovery mode and the recovery
    // customization file is to be registered (set by the recovery override).
    bool applyCustomization = false;
    // The build folder holds the only copy of the installed WinRE (a put-back
    // that failed): the end of the run leaves it in place.
    bool keepBuildFolder = false;

    bool WinPE() const { return config.projectType == kProjectQFWinPE; }
    // "WinPE" or "WinRE", the %s of "%s image".
    std::wstring ImageName() const;
    // "QFWinPE" or "QFWinRE".
    std::wstring ProjectName() const;
    // Windows\System32 of the mounted image.
    std::wstring MountedSystem32() const { return mountFolder + L"\\Windows\\System32"; }

    // Reads the cancel flag; once seen, the run stays canceled.
    bool Checkpoint();

    // A failure: failed, the text (cut to kMaxFailureTextLength) and, when
    // unattended, the exit code.
    void Fail(const std::wstring& text, int exitCode);
    void SetExitCode(int exitCode) const;

    void Show(const std::wstring& text) const;           // a text note
    void LogAndShow(const std::wstring& text) const;
    void Progress(int32_t position, int32_t overall) const;  // of 100
    // The session's output lines, indented under the last line.
    void LogDismOutput() const;
};

// The CVW values a run of build type 4 or 5 uses; whoever loads the CVW
// settings before such a build stores them here.
CvwBuildOptions& BuildCvwOptions();

}  // namespace qf
