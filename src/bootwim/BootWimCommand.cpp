#include "bootwim/BootWimCommand.h"

#include <windows.h>

#include "bootwim/BootWimRequest.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "discovery/InstalledWinRE.h"
#include "modes/CvwSettings.h"
#include "modes/RebuildTest.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"

namespace qf {
namespace {

std::wstring FullPath(const std::wstring& path) {
    if (path.empty()) return path;
    wchar_t full[MAX_PATH] = {};
    DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length == 0 || length >= MAX_PATH ? path : std::wstring(full, length);
}

// False when the mode's build failed and the command ends.
bool PrepareCvwMode(const CommandLine& line, const BootWimCommandHooks& hooks, BootWimRequest& request) {
    LoadCVWSettings(Process().paths.settingsPath, Cvw());
    if (line.IntValue(L"cvw") == 1) {
        request.cvwBootWim = true;
    } else if (Cvw().useCvwBootWim) {
        BuildLog::LogText(IDS_UNATT_SWITCHING_TO_BOOTWIM);
        request.cvwBootWim = true;
    } else {
        request.cvwWinRE = true;
    }
    const bool rebuild = line.IsPresent(L"rebuild");
    if (request.cvwBootWim) {
        request.wimPath = Process().paths.programFolder + L"\\CVW_BootWIM\\boot.wim";
        if (rebuild || NeedsRebuildBootWIM(false)) {
            BuildLog::LogText(IDS_BW_CVW_BOOTWIM_REQUIRED);
            if (hooks.runUnattendedBuild) hooks.runUnattendedBuild(1);
            if (Process().exitCode != 0) return false;
        }
    } else {
        if (rebuild || NeedsRebuildWinRE(false)) {
            BuildLog::LogText(IDS_BW_CVW_WINRE_REQUIRED);
            if (hooks.runUnattendedBuild) hooks.runUnattendedBuild(2);
            if (Process().exitCode != 0) return false;
        }
        InstalledWinRE& winre = InstalledWinREState();
        if (winre.fileName.empty()) LocateInstalledWinRE(false);
        const std::wstring folder = winre.activeFolder.empty() ? winre.locatedFolder : winre.activeFolder;
        request.wimPath = winre.fileName.empty() ? std::wstring() : folder + L"\\" + winre.fileName;
    }
    return true;
}

}  // namespace

void RunBootWimOperation(const CommandLine& line, const BootWimCommandHooks& hooks) {
    BootWimRequest& request = BootWim();
    request = BootWimRequest{};
    request.commandLine = true;
    request.wimPath = line.Value(L"bootwim");
    request.reset = line.IsPresent(L"reset");
    request.remove = line.IsPresent(L"remove");
    if (line.IsPresent(L"cvw") && !request.reset && !request.remove && !PrepareCvwMode(line, hooks, request)) return;

    request.runRequested = line.IsPresent(L"run");
    request.runFile = line.Value(L"run");
    request.status = line.IntValue(L"status");
    request.noBoot = line.IsPresent(L"noboot");
    request.quiet = line.IsPresent(L"quiet");
    request.force = line.IsPresent(L"force");
    request.forceDelay = line.IntValue(L"force");
    request.ignoreDriveType = line.IsPresent(L"idt");
    request.matchDriveLetters = line.IsPresent(L"mdl");
    if (request.cvwBootWim || request.cvwWinRE) {
        request.ignoreDriveType = Cvw().ignoreDrvType;
        request.matchDriveLetters = Cvw().matchDrvLetters;
        if (request.forceDelay == 0) request.forceDelay = Cvw().forceRestartDelay;
    }

    // Paths the user typed are relative to where the program was started.
    const ProgramPaths& paths = Process().paths;
    ::SetCurrentDirectoryW(paths.startingDirectory.c_str());
    request.fullWimPath = FullPath(request.wimPath);
    request.fullRunPath = FullPath(request.runFile);
    ::SetCurrentDirectoryW(paths.programFolder.c_str());

    if (hooks.showProgressWindow) hooks.showProgressWindow(request.quiet);
}

}  // namespace qf
