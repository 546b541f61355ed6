// Filling a new QFWinPE.ini from older settings files: SavedSettings.ini
// (with the launcher's options, menu and startnet.cmd) and the settings lines
// of a legacy QFWinRE.cmd or QFWinPE.cmd script. The older files are only
// read; nothing of the user's is deleted.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "process/SettingsSchema.h"

namespace qf {

struct ProgramPaths;

// --- Rules on plain text (no Windows headers needed) ---

// The startnet.cmd that a SavedSettings.ini text holds: the lines between a
// line beginning "[startnet.cmd_Begin]" and one beginning "[startnet.cmd_End]"
// (case ignored) that begin with ";", without it, each with its line end
// (CR LF). Empty when there is no such line.
std::wstring StartnetBlockText(std::wstring_view fileText);

struct LegacyValue {
    SettingId id;
    std::wstring value;  // as the script has it, not trimmed
};
// The settings lines of a legacy script (lines without line ends), up to the
// first "set qfpath=" or ":: --------" line.
std::vector<LegacyValue> ParseLegacyScript(const std::vector<std::wstring>& lines);

// Text of a file that may be UTF-16LE (with signature), UTF-8 or, when its
// bytes are not UTF-8, the system's ANSI code page.
std::wstring DecodeScriptText(const std::string& bytes);

// --- Imports on files ---

// Whether the program folder's SavedSettings.ini asks to be imported
// ([Options] UseSavedSettings reads as the number 1).
bool WantsSavedSettingsImport(const ProgramPaths& paths);
// Copies its settings into QFWinPE.ini and its launcher settings, menu and
// startnet.cmd into the config folder.
void ImportSavedSettings(const ProgramPaths& paths);
// Imports QFWinRE.cmd, or QFWinPE.cmd when that is missing; false when
// neither exists or it cannot be read.
bool ImportLegacyScript(const ProgramPaths& paths);

}  // namespace qf
