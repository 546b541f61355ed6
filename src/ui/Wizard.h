// The wizard frame's shared state: the sheet window and the flags that the
// pages and the unattended build read.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

struct WizardState {
    HWND mainWindow = nullptr;  // the sheet; owner of the wizard's dialogs
    HMENU menu = nullptr;       // menu 109 on the sheet
    bool unattended = false;    // set by the unattended build before its sheet shows
};

WizardState& Wizard();

// Menu commands every page shares; true when message was one of them.
bool HandleSharedMenu(HWND page, UINT message, WPARAM wParam);

struct PageCommands;
// Sets the sheet's buttons, the Next text and the menu states as given.
void ApplySheetCommands(const PageCommands& commands);

// Paints the side panel of an exterior page (its whole client area).
void PaintSidePanel(HWND page);
// The unattended build's two-page sheet (requirements check, then the
// build), run until it closes. False when it could not be made: the error
// is logged and the exit code is 1.
bool RunUnattendedSheet(const std::wstring& requirementsTitle, const std::wstring& creatingTitle);


}  // namespace qf
