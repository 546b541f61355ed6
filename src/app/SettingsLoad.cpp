#include "app/SettingsLoad.h"

#include "build/BuildConfig.h"
#include "core/SettingsFile.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"

namespace qf {

bool LoadGeneralSettings(const std::wstring& settingsPath) {
    SettingsFile file(settingsPath);
    bool read = file.IsOpen();
    if (read) ReadGeneralSettings(file, General());
    BuildLog::SetSettings(General().log);
    // A CVW build type does not outlast a reload of the settings.
    ResetCvwBuildType(PrimaryBuildConfig());
    return read;
}

bool LoadGeneralSettings() { return LoadGeneralSettings(Process().paths.settingsPath); }

}  // namespace qf
