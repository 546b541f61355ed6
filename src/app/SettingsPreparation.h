// The config folder and QFWinPE.ini with its defaults and imports, made
// after the required-files check passed (wizard and unattended build).
#pragma once

namespace qf {

struct ProgramPaths;

struct SettingsPreparation {
    bool created = false;          // this run wrote a new QFWinPE.ini
    bool savedImported = false;    // ... and filled it from SavedSettings.ini
    bool legacyImported = false;   // ... or from QFWinRE.cmd / QFWinPE.cmd
};

// The imports run only on the run that creates the file. A file that cannot
// be created leaves the program on its defaults, without a message.
SettingsPreparation PrepareSettingsFile(const ProgramPaths& paths);

}  // namespace qf
