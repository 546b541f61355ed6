#include "modes/CvwSettings.h"

#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"

namespace qf {

CvwSettings& Cvw() {
    static CvwSettings settings;
    return settings;
}

void LoadCVWSettings(const std::wstring& settingsPath, CvwSettings& settings) {
    SettingsFile file(settingsPath);
    file.Open(false);  // not open: ReadSetting gives each default
    settings.optimizeWim = ReadSetting(file, SettingId::CvwOptimizeWIM).number != 0;
    settings.addInstalledDrivers = ReadSetting(file, SettingId::CvwAddInstalledDrivers).number != 0;
    settings.allowBuildScript = ReadSetting(file, SettingId::CvwAllowBuildScript).number != 0;
    settings.minFreeSpace = ReadSetting(file, SettingId::CvwMinFreeSpace).number;
}

}  // namespace qf
