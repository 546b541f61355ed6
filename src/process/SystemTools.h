// Where the tools and libraries of the Windows system folder are. Every
// system tool (bcdedit.exe, reagentc.exe, takeown.exe, icacls.exe, cmd.exe,
// notepad.exe, the host's own dism.exe) is started by its full path: for a
// bare name CreateProcessW looks in the program's folder and the current
// folder before System32, and a copy planted there would run with the
// program's administrator rights.
#pragma once
#include <string>
#include <string_view>

namespace qf {

// The Windows folder as the system reports it (GetSystemWindowsDirectoryW,
// which no changed environment variable can move), without a trailing "\".
std::wstring SystemWindowsFolder();

// "<Windows folder>\System32". A 32-bit program on 64-bit Windows reaches
// the 64-bit tools there only with the file-system redirection off (what
// RunSystemTool does); with it on, the same path names the 32-bit folder,
// which is what a 32-bit program wants for the libraries it loads.
std::wstring SystemFolder();
std::wstring SystemFolderIn(std::wstring_view windowsFolder);

// "<Windows folder>\System32\<fileName>": a tool or a library of the system
// folder, e.g. SystemToolPath(L"bcdedit.exe").
std::wstring SystemToolPath(std::wstring_view fileName);
std::wstring SystemToolPathIn(std::wstring_view windowsFolder, std::wstring_view fileName);

// The command line of a system tool: its full path in double quotes, then a
// blank and the arguments (no blank when there are none).
std::wstring SystemToolCommandLine(std::wstring_view toolPath, std::wstring_view arguments);

}  // namespace qf
