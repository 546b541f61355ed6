// The Boot WIM dialog of the wizard's menu: choose a WIM and a run file, set
// the options in a context menu, and boot, reset or remove.
#pragma once
#include <windows.h>

namespace qf {

// Modal, owned by owner; the program's exit code is 0 again afterwards.
void ShowBootWimDialog(HWND owner);

}  // namespace qf
