#include "tools/ProcessRunner.h"

#include <windows.h>

#include "core/BuildLog.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "process/GeneralSettings.h"
#include "process/SystemTools.h"
#include "res/TextIds.h"
#include "tools/DismArguments.h"
#include "tools/RedirectedChild.h"

namespace qf {
namespace {

bool g_consolesShown = false;

void ShowStartFailure(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), ResourceText::Load(IDS_PROGRAM_NAME).Wide(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

StartFailureReporter g_reporter = ShowStartFailure;

void ReportStartFailure(DWORD error) {
    std::wstring text = FormatText(ResourceText::Load(IDS_FMT_ERR_PROCESS_START).Wide(), static_cast<int>(error));
    BuildLog::LogLine(text);
    if (g_reporter) g_reporter(text);
}

void Run(const std::wstring& commandLine, const std::wstring& applicationPath, bool disableFsRedirection,
         uint32_t timeLimitMs) {
    ProcessOutput& output = LastProcessOutput();
    output.lines.clear();
    // The command is refused rather than cut into a different command.
    if (commandLine.empty() || commandLine.size() > kMaxProcessCommandLine) {
        ReportStartFailure(commandLine.empty() ? ERROR_INVALID_PARAMETER : ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    RedirectedRun run;
    run.commandLine = commandLine;
    run.applicationPath = applicationPath;
    run.creationFlags = ChildConsolesShown() ? 0 : CREATE_NO_WINDOW;
    run.timeLimitMs = timeLimitMs;
    run.disableFsRedirection = disableFsRedirection;
    run.onTimeLimit = [] { BuildLog::LogText(IDS_ERR_TERMINATING_PROCESS); };
    RedirectedResult result = RunRedirected(run, [&output](const std::wstring& line) { output.lines.push_back(line); });
    switch (result.start) {
        case RedirectedStart::PipeFailed: return;  // silently, as before any child existed
        case RedirectedStart::StartFailed: ReportStartFailure(result.error); return;
        case RedirectedStart::Started: output.lastExitCode = result.exitCode; return;
    }
}

}  // namespace

void SetChildConsolesShown(bool shown) { g_consolesShown = shown; }
// The setting is read at every start, so that a settings change takes effect
// without a restart; the switch lets tests show consoles regardless.
bool ChildConsolesShown() { return g_consolesShown || (General().consoleOpts & 0x01) != 0; }
void SetStartFailureReporter(StartFailureReporter reporter) { g_reporter = reporter ? reporter : ShowStartFailure; }

void RunProcess(const std::wstring& commandLine, bool disableFsRedirection, uint32_t timeLimitMs) {
    Run(commandLine, std::wstring(), disableFsRedirection, timeLimitMs);
}

void RunSystemTool(std::wstring_view fileName, std::wstring_view arguments, uint32_t timeLimitMs) {
    const std::wstring path = SystemToolPath(fileName);
    Run(SystemToolCommandLine(path, arguments), path, true, timeLimitMs);
}

}  // namespace qf
