// The Boot WIM operation: the one-time RAM boot of a WIM through the boot
// configuration, the launcher's values in a hive beside the WIM, reset and
// remove of the program's entries, and the restart.
#pragma once
#include <string>

#include "bootwim/BootWimRules.h"

namespace qf {

struct WorkerState;

// The Boot WIM worker's thread function: reads BootWim(), posts notes and
// the restart question to the state's window, leaves the exit code in the
// request.
void RunBootWim(WorkerState& state);

// Where the volume of path ("C:", "C:\..." or \\?\Volume{...}) lies on its
// disk; failures of the layout and geometry queries are logged.
bool GetVolumeDiskInfo(const std::wstring& path, VolumeDiskInfo& info);

// Writes every launcher value of the hive at path with its default
// (creating it); logs when the hive cannot be opened.
void ResetBootWimConfig(const std::wstring& hivePath);

// Asks Windows to restart: SeShutdownPrivilege, then InitiateSystemShutdownW.
// False, with the system error, when Windows refused.
bool RequestRestart(const std::wstring& message, bool force, int delaySeconds, unsigned long& error);

}  // namespace qf
