// The half-second waits between the program stages, shortened by tests that
// run the stages on a folder.
#pragma once
#include <windows.h>

namespace qf {

void SetStagePauseForTests(void (*pause)(DWORD ms));

}  // namespace qf
