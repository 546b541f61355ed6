#include "app/UnattendedBuild.h"

#include <windows.h>

#include "app/Dispatch.h"
#include "app/RequiredFiles.h"
#include "app/UnattendedRules.h"
#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "modes/CvwSettings.h"
#include "modes/RebuildTest.h"
#include "process/CommandLine.h"
#include "process/ExitCodes.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"
#include "ui/UpToDateWindow.h"
#include "ui/Wizard.h"

namespace qf {
namespace {

UnattendedRequest ReadRequest(UnattendedEntry entry) {
    UnattendedRequest request;
    if (entry != UnattendedEntry::CommandLine) return request;
    const CommandLine& line = ProcessCommandLine();
    request.cvw = line.IsPresent(L"cvw");
    request.cvwValue = request.cvw ? line.IntValue(L"cvw") : 0;
    request.rebuild = line.IsPresent(L"rebuild");
    request.qfwinpe = line.IsPresent(L"qfwinpe");
    request.x86 = line.IsPresent(L"32");
    if (request.cvw) {
        LoadCVWSettings(Process().paths.settingsPath, Cvw());
        request.useCvwBootWim = Cvw().useCvwBootWim;
    }
    return request;
}

// False when the mode's current build is good and the run ends here.
bool RebuildWanted(int buildType) {
    const bool bootWim = buildType == kBuildCvwBootWim;
    if (bootWim ? NeedsRebuildBootWIM(false) : NeedsRebuildWinRE(false)) return true;
    Process().exitCode = kExitSuccess;
    const std::wstring name = Text(bootWim ? IDS_CVW_BOOTWIM_NAME : IDS_CVW_WINRE_NAME);
    BuildLog::LogLine(FormatText(Text(IDS_UNATT_FMT_REBUILD_NOT_REQUIRED).c_str(), name.c_str()));
    if (!ProcessCommandLine().IsPresent(L"um")) return false;
    const std::wstring message = FormatText(Text(IDS_CVW_FMT_WARN_UP_TO_DATE).c_str(), name.c_str());
    if (!ShowUpToDateWindow(message, Text(IDS_PROGRAM_NAME) + L" - " + name, true)) return false;
    // A rebuild asked for by hand must not be answered with the backup.
    CvwBackupAllowed() = false;
    return true;
}

}  // namespace

void RunUnattendedBuild(UnattendedEntry entry) {
    static bool ran = false;
    if (ran) return;
    ran = true;

    if (entry != UnattendedEntry::CommandLine) {
        if (!CheckRequiredFiles(Process().paths.programFolder)) {
            Process().exitCode = kExitRequiredFilesMissing;
            BuildLog::LogText(IDS_ERR_REQUIRED_NOT_FOUND);
            return;
        }
        PrepareSettingsFile();
    }

    const UnattendedChoice choice = ChooseUnattendedBuild(entry, ReadRequest(entry));
    BuildConfig& config = PrimaryBuildConfig();
    config.projectType = choice.projectType;
    config.buildType = choice.buildType;
    config.architecture = choice.architecture;
    if (choice.switchedToBootWim) BuildLog::LogText(IDS_UNATT_SWITCHING_TO_BOOTWIM);
    if (choice.testRebuild && !RebuildWanted(choice.buildType)) return;

    if (config.projectType == kProjectQFWinRE && !IsWindows7OrLater(Host())) {
        BuildLog::LogText(IDS_UNATT_ERR_REQUIRES_WIN7);
        Process().exitCode = kExitWindowsTooOld;
        return;
    }

    // For this run only: QFWinPE.ini keeps its values.
    General().ignoreWarnings = true;
    General().win7PeUsb3 = true;
    config.unattended = true;
    Wizard().unattended = true;

    const UnattendedTitles titles = UnattendedPageTitles(config.projectType, config.architecture, config.buildType,
                                                         Text(IDS_WIZ_TITLE_REQUIREMENTS),
                                                         Text(IDS_WIZ_TITLE_CREATING));
    RunUnattendedSheet(titles.requirements, titles.creating);
}

}  // namespace qf
