// The operations that start-up hands control to. Each is defined in the file
// of the part of the program that carries it out.
#pragma once
#include <string>
#include <vector>

namespace qf {

// Start-up's dispatch of a command line with arguments: parse, select
// the language, and run Boot WIM, the unattended build or the usage window.
// Returns true when the wizard is to be shown afterwards.
bool DispatchCommandLine(const std::vector<std::wstring>& arguments, const std::wstring& commandLine);

// The program settings file with its defaults and imports (wizard path).
void PrepareSettingsFile();
// The wizard; returns when it closes.
void ShowWizard();

}  // namespace qf
