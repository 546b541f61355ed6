// The [General] group and the few [Paths] values that start-up needs before
// the log is open.
#pragma once
#include <string>

#include "core/BuildLog.h"

namespace qf {

struct GeneralSettings {
    LogSettings log;
    bool dismLogReset = true;
};

GeneralSettings& General();

// Reads the group from the settings file; missing values keep their defaults.
void LoadGeneralSettings(const std::wstring& settingsPath);

}  // namespace qf
