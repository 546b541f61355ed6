// The "Search for WinRE WIM" dialog: the search over every volume, its
// results, a found WIM's details, its copy into the program's WinRE_Backup
// folder and its adoption as the QFWinRE source.
#pragma once
#include <windows.h>

namespace qf {

// Opens the dialog modally over owner (the language library's template
// when it has one) and returns when it closes. What it adopts it writes to
// the settings file.
void ShowWinRESearch(HWND owner);

INT_PTR CALLBACK WinRESearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qf
