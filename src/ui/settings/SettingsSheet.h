// The settings property sheet: seven pages that edit QFWinPE.ini and the
// launcher's QFLauncher.ini, and the folder browser of its pages.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// Shows the sheet modally; returns after it closed, the settings file was
// edited in Notepad when a page asked for it (and the sheet shown again when
// asked), and the program settings were reloaded from the file.
void OpenSettings(HWND owner);

// Folder browser kinds; their titles differ, and only the CVW backup folder
// may be made new from the browser.
enum FolderKind : int {
    kFolderCorvane = 0,
    kFolderOstrane = 1,
    kFolderVarnum = 2,
    kFolderKit = 3,
    kFolderCvwBackup = 4,
};

// The shell's folder browser below the computer's drives, starting on
// current; the chosen file-system folder, or empty when cancelled.
std::wstring BrowseForFolder(int kind, HWND owner, const std::wstring& current);

}  // namespace qf
