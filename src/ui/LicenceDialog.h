// The licence agreements dialog (145) of the USB 3 download: shows the
// extracted eula.txt and writes the user's decision into the reply cell.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// The agreements as the dialog shows them; false (logged) when there are none.
bool LoadLicenceText(const std::wstring& programFolder, std::string& text);

// Modal over owner; returns the reply it wrote (2 accepted, 1 declined).
int ShowLicenceDialog(HWND owner);

}  // namespace qf
