// The "Extract WinRE" dialog (template IDD_EXTRACT_WINRE): choose a Windows
// ISO file, install.wim or install.esd, pick an edition and extract its
// WinRE. The dialog's reactions are ExtractionRules' view functions; this
// part only moves them onto the controls.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// The file dialog of the Windows source kind (the caller's file-open
// routine); true with the chosen path.
using BrowseForSource = bool (*)(HWND owner, std::wstring& path);

// Opens the dialog modally with the template from module (the language
// library's when it has one) on the extraction worker slot.
INT_PTR ShowWinREExtraction(HMODULE module, HWND owner, BrowseForSource browse);

}  // namespace qf
