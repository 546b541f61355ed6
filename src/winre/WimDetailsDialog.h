// The "WIM Details" dialog: one record's rows and the maker's programs in
// it, for the mode its opener has set.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "winre/WimDetails.h"

namespace qf {

// Set by whoever opens the dialog, before opening it.
struct WimDetailsDialogInputs {
    int mode = kWimDetailsNone;
    int rowIndex = -1;  // mode 2: the record's index in the WinRE search's list
};
WimDetailsDialogInputs& WimDetailsDialogState();

// Process-wide records that other features fill: the WinRE search's
// results and the WIM of the Boot WIM request. Empty until they run.
std::vector<WimDetails>& WinRESearchRecords();
std::wstring& BootWimRequestPath();

// Adds a left-aligned column with numbered text text to a report list view.
void AddListColumn(HWND list, int index, unsigned text, int width);

// The dialog's procedure (template IDD_WIM_DETAILS); the lParam of its
// creation is unused.
INT_PTR CALLBACK WimDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the dialog modally with the template from module (the language
// library's when it has one); returns IDOK or IDCANCEL, or -1.
INT_PTR ShowWimDetailsDialog(HMODULE module, HWND owner);

}  // namespace qf
