// Small dialogs that several windows share: the file-open routine, the About
// box and the run-and-wait dialog that keeps its owner blocked while one
// program (Notepad, in practice) runs.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

enum FileKind : int {
    kFileWim = 1,
    kFileRun = 2,
    kFileWinReWim = 3,
    kFileWindowsSource = 4,
    kFileWinReBackup = 5,   // starts in <program folder>\WinRE_Backup
    kFileWinReExtract = 6,  // starts in <program folder>\Extract_WinRE
};

// The system's file-open dialog for one kind of file (any other kind counts
// as a WIM); true with the chosen file's path, false with an empty path when
// the user cancelled or the dialog could not be shown.
bool OpenFileOfKind(HWND owner, int kind, std::wstring& path);

void ShowAbout(HWND owner);

// Runs commandLine and returns when it has ended or could not be started.
void RunAndWait(HWND owner, const std::wstring& caption, const std::wstring& text, const std::wstring& commandLine);

// The maker's web site ([General] WebSite), ending in "/".
std::wstring WebSiteAddress();
// Opens address with the shell's "open" verb in a normal window.
void OpenWebAddress(HWND owner, const std::wstring& address);

// The resource's module: the language library when it has the resource,
// else the program.
HMODULE ResourceModule(const wchar_t* type, int id);

}  // namespace qf
