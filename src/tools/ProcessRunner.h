// Running a system tool or one of the maker's programs and collecting its
// output into the process-wide record (LastProcessOutput: the output lines
// and the exit code). One RunProcess at a time, on a background worker.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qf {

// Blocks until the child has ended. disableFsRedirection starts the 64-bit
// tool of the system folder on 64-bit Windows; timeLimitMs 0 means no limit,
// otherwise the child is terminated (exit code 0) once the waits for its
// output reach the limit, and "Error: Terminating process" is logged. A
// start failure (also a command line over its 399-character limit) is
// logged and shown as "Error: Process failed to start (Code %d)."; the exit
// code of an earlier run then stays.
void RunProcess(const std::wstring& commandLine, bool disableFsRedirection, uint32_t timeLimitMs);

// RunProcess of a tool of the Windows system folder (fileName such as
// "bcdedit.exe"), started by its full path with the redirection off, so that
// neither a copy in the program's or the current folder nor the 32-bit
// folder's tool runs instead.
void RunSystemTool(std::wstring_view fileName, std::wstring_view arguments, uint32_t timeLimitMs);

// Child processes show their console windows when [General] ConsoleOpts has
// bit 0 set, or when this switch is on.
void SetChildConsolesShown(bool shown);
bool ChildConsolesShown();

// How a start failure is shown to the user: a message box by default;
// tests put in their own to record the text instead.
using StartFailureReporter = void (*)(const std::wstring& text);
void SetStartFailureReporter(StartFailureReporter reporter);

}  // namespace qf
