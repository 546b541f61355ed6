// Loading the in-memory settings, at start-up and whenever QFWinPE.ini changed.
#pragma once
#include <string>

namespace qf {

// Reads the in-memory keys. A file that cannot be opened keeps the values in
// memory; in a file that is read, a missing or bad value gives its default.
// Returns whether the file was read. The log takes its new settings at once,
// and a CVW build type of the primary build configuration becomes boot media.
bool LoadGeneralSettings(const std::wstring& settingsPath);
// The same for the program's QFWinPE.ini: after the settings sheet closed and
// after the file was edited by hand.
bool LoadGeneralSettings();

}  // namespace qf
