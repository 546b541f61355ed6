// The command line's side of start-up: parse, choose the language, and hand
// control to Boot WIM, the unattended build, the usage window or the wizard.
#include <windows.h>

#include "app/CommandChecks.h"
#include "app/Dispatch.h"
#include "app/RequiredFiles.h"
#include "app/UnattendedBuild.h"
#include "bootwim/BootWimCommand.h"
#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "process/CommandLine.h"
#include "process/DpiTable.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"
#include "ui/BootWimProgressWindow.h"
#include "ui/UsageWindow.h"

namespace qf {
namespace {

// CommandLineToArgvW's first argument names the program; the module's own
// file name says the same without depending on how the program was started.
std::wstring ProgramFile() {
    wchar_t module[520];
    DWORD length = ::GetModuleFileNameW(nullptr, module, 520);
    return std::wstring(module, length < 520 ? length : 0);
}

// The verdict's exit code, log line and usage; true when the operation runs.
bool ApplyVerdict(const CommandVerdict& verdict) {
    if (!verdict.valid) {
        Process().exitCode = kExitInvalidCommandLine;
        BuildLog::LogText(IDS_USAGE_ERR_UNKNOWN_PARAMETERS);
    }
    if (verdict.showUsage) ShowUsage(verdict.usage, !verdict.valid);
    return verdict.run;
}

void RunBootWimCommand(CommandLine& line) {
    BootWimCommandHooks hooks;
    hooks.runUnattendedBuild = [](int entry) { RunUnattendedBuild(static_cast<UnattendedEntry>(entry)); };
    hooks.showProgressWindow = ShowBootWimProgressWindow;
    if (ApplyVerdict(CheckBootWimCommand(line))) RunBootWimOperation(line, hooks);
}

void RunBuildCommand(const CommandLine& line) {
    if (!CheckRequiredFiles(Process().paths.programFolder)) {
        Process().exitCode = kExitRequiredFilesMissing;
        BuildLog::LogText(IDS_ERR_REQUIRED_NOT_FOUND);
        return;
    }
    PrepareSettingsFile();
    if (ApplyVerdict(CheckBuildCommand(line))) RunUnattendedBuild(UnattendedEntry::CommandLine);
}

}  // namespace

bool DispatchCommandLine(const std::vector<std::wstring>& arguments, const std::wstring& commandLine) {
    BuildLog::LogText(IDS_INITIALIZATION_COMPLETE);
    BuildLog::LogLine(FormatText(Text(IDS_FMT_PROCESSING_COMMAND).c_str(), commandLine.c_str()));

    std::vector<std::wstring> all;
    all.reserve(arguments.size() + 1);
    all.push_back(ProgramFile());
    all.insert(all.end(), arguments.begin(), arguments.end());
    CommandLine& line = ProcessCommandLine();
    line.Parse(all);

    DeclareLanguageOption(line);
    if (line.IsPresent(L"lang")) {
        std::wstring code = line.Value(L"lang");
        bool selected = ResourceText::SelectLanguage(code);
        BuildLog::LogLine(FormatText(Text(IDS_FMT_LANG_SELECTED).c_str(), code.c_str(), selected ? 1 : 0));
        // The DPI list and the build records carry translated texts; load
        // them again in the new language.
        if (selected) {
            BuildDpiChoiceList();
            LoadBuildConfigTexts();
        }
    }

    switch (ChooseMainPath(line)) {
        case MainPath::BootWim:
            RunBootWimCommand(line);
            return false;
        case MainPath::Build:
            RunBuildCommand(line);
            return false;
        case MainPath::GeneralUsage:
            ShowUsage(UsageVariant::General, false);
            return false;
        case MainPath::Wizard:
            return true;
        case MainPath::Invalid:
            break;
    }
    Process().exitCode = kExitInvalidCommandLine;
    BuildLog::LogText(IDS_ERR_INVALID_COMMAND_LINE);
    ShowUsage(UsageVariant::General, true);
    return false;
}

}  // namespace qf
