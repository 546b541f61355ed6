// The settings that live in memory from start-up to shutdown: the [General]
// group (but the keys that their users read when they need them) and [Paths]
// Source. Start-up needs them before the log is open.
#pragma once
#include <string>

#include "core/BuildLog.h"

namespace qf {

class SettingsFile;

struct GeneralSettings {
    LogSettings log;  // Log, LogReset, LogLevel
    bool ignoreWarnings = false;
    bool noUsbLimit = false;
    bool win7PeUsb3 = false;
    std::wstring win7PeUsb3Sha256;  // the archive's expected SHA-256 as written
    bool skipWinREStatusCheck = false;
    bool bootWimPromptRestart = false;
    bool bootWimForceRestart = false;
    bool bootWimIgnoreDrvType = false;
    bool bootWimMatchDrvLetters = false;
    bool useDismApi = false;
    int dismControl = 0;  // with 0x10 added when ConsoleOpts has bit 0
    bool dismSaveLog = false;
    bool dismLogReset = false;
    int dismLogLevel = 0;
    int consoleOpts = 0;
    std::wstring tempPath;  // "X:..." without a trailing "\", or empty
    std::wstring source;    // [Paths] Source
};

// The values of a settings file without the group.
GeneralSettings DefaultGeneralSettings();

// The process-wide values; the defaults until the first load.
GeneralSettings& General();

// The values a readable file gives (pure of the process-wide state).
void ReadGeneralSettings(SettingsFile& file, GeneralSettings& settings);

}  // namespace qf
