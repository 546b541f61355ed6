#include "build/PipelineRules.h"

#include "build/BuildConfig.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"

namespace qf {

TitleTexts ChooseTitleTexts(int projectType, int architecture, int buildType) {
    TitleTexts t;
    const bool winPE = projectType == kProjectQFWinPE;
    t.project = winPE ? IDS_PROJECT_QFWINPE : IDS_PROJECT_QFWINRE;
    if (winPE) t.architectureClose = architecture == kArchAmd64 ? IDS_PIPE_ARCH_AMD64_CLOSE : IDS_PIPE_ARCH_X86_CLOSE;
    switch (buildType) {
        case kBuildCvwBootWim: t.suffix = IDS_PIPE_SUFFIX_CVW_BOOTWIM; break;
        case kBuildCvwWinRE: t.suffix = IDS_PIPE_SUFFIX_CVW_WINRE; break;
        case kBuildModifyWinRE: t.suffix = IDS_PIPE_SUFFIX_UPDATE_WINRE; break;
        case kBuildBootFile: t.suffix = IDS_PIPE_SUFFIX_BOOTFILE; break;
        default: break;
    }
    return t;
}

namespace {
bool Windows8OrLater(int major, int minor) { return major > 6 || (major == 6 && minor >= 2); }
}  // namespace

EffectiveOptions ChooseEffectiveOptions(const RunOptions& project, const CvwBuildOptions& cvw, int buildType,
                                        bool unattended, int hostMajor, int hostMinor) {
    EffectiveOptions e;
    e.options = project;
    if (unattended) e.options.pauseBuild = false;
    if (buildType == kBuildCvwBootWim || buildType == kBuildCvwWinRE) {
        e.options.optimizeWim = cvw.optimizeWim && Windows8OrLater(hostMajor, hostMinor);
        e.options.addInstalledDrivers = cvw.addInstalledDrivers;
        if (e.options.buildScript) {
            e.options.buildScript = cvw.allowBuildScript;
            e.buildScriptDisabledNote = !cvw.allowBuildScript;
        }
        e.options.useStartnetCmd = false;
    }
    e.optimizeAfterUnmount = buildType == kBuildModifyWinRE ? e.options.optimizeWinREWim : e.options.optimizeWim;
    return e;
}

WinRESourceChoice ChooseWinRESource(int buildType, bool useSelectedWim, bool allowSelectedWimReplaceWinRE,
                                    int hostMajor, int hostMinor, uint64_t winreFreeSpaceMiB, int minFreeSpaceMiB) {
    WinRESourceChoice c;
    if (buildType != kBuildCvwWinRE) {
        c.source = useSelectedWim ? WinRESource::SelectedWim : WinRESource::Backup;
        return c;
    }
    c.source = useSelectedWim && allowSelectedWimReplaceWinRE ? WinRESource::SelectedWim : WinRESource::InstalledWinRE;
    // Before Windows 8 the WinRE partition may be too full to mount from;
    // the backup is the same image.
    if (!Windows8OrLater(hostMajor, hostMinor) && minFreeSpaceMiB > 0 &&
        winreFreeSpaceMiB < static_cast<uint64_t>(minFreeSpaceMiB)) {
        c.source = WinRESource::Backup;
        c.switchedToBackup = true;
    }
    return c;
}

unsigned FinalStatusText(bool canceled, bool failed, bool warnings) {
    if (canceled) return IDS_PIPE_STATUS_CANCELED;
    if (failed) return IDS_PIPE_STATUS_FAILED;
    if (warnings) return IDS_PIPE_STATUS_WARNINGS;
    return IDS_PIPE_STATUS_SUCCESS;
}

int FinishedCode(bool canceled, bool failed) {
    if (canceled) return 1;
    if (failed) return 2;
    return 0;
}

uint32_t ReportedExitCode(int result, uint32_t lastExitCode) {
    return result == kDismExitCode ? lastExitCode : 0;
}

OptimizeDetail OptimizeWarningDetail(int result) {
    switch (result) {
        case kDismExitCode: return OptimizeDetail::OutputLines;
        case kDismTooOld: return OptimizeDetail::TooOld;
        case kDismManyImages: return OptimizeDetail::ManyImages;
        default: return OptimizeDetail::None;
    }
}

std::vector<int32_t> PrepareUnmountPositions() {
    std::vector<int32_t> positions;
    for (int32_t p = 0; p <= 100; p += 5) positions.push_back(p);
    return positions;
}

bool CleanUpBeforeUnmountRetry(int retryNumber) { return retryNumber >= 2; }

}  // namespace qf
