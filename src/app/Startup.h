// The program's entry point: prepares the process, runs one of the four
// paths (Boot WIM, unattended build, usage, wizard) and shuts down.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// Static set-up, in its order of concern, before the entry point runs.
void StaticSetup();

// The preparation every run of the program makes before it dispatches, also
// used by host tools that play the program in its folder: the program,
// configuration and log paths below programFolder (empty: the program's own
// folder), the general settings, the log and its first lines, the DPI list,
// the Windows version check, the optional functions, the Windows folder and
// the time zones. 0, or the exit code of a failure that it logged and showed.
int PrepareProcess(const std::wstring& programFolder);

int RunProgram(HINSTANCE instance, int showCommand);

}  // namespace qf
