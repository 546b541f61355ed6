// The program's entry point: prepares the process, runs one of the four
// paths (Boot WIM, unattended build, usage, wizard) and shuts down.
#pragma once
#include <windows.h>

namespace qf {

// Static set-up, in its order of concern, before the entry point runs.
void StaticSetup();

int RunProgram(HINSTANCE instance, int showCommand);

}  // namespace qf
