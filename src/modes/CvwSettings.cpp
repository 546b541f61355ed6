#include "modes/CvwSettings.h"

#include "build/BuildConfig.h"
#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"

namespace qf {

bool& CvwBackupAllowed() {
    static bool allowed = true;
    return allowed;
}

CvwSettings& Cvw() {
    static CvwSettings settings;
    return settings;
}

void LoadCVWSettings(const std::wstring& settingsPath, CvwSettings& settings) {
    SettingsFile file(settingsPath);
    file.Open(false);  // not open: ReadSetting gives each default
    auto flag = [&file](SettingId id) { return ReadSetting(file, id).number != 0; };
    settings.useCvwBootWim = flag(SettingId::CvwUseCVWBootWIM);
    settings.rebuildNewerQFVers = flag(SettingId::CvwRebuildNewerQFVers);
    settings.rebuildNewerWinRE = flag(SettingId::CvwRebuildNewerWinRE);
    settings.addInstalledDrivers = flag(SettingId::CvwAddInstalledDrivers);
    settings.allowInitScript = flag(SettingId::CvwAllowInitScript);
    settings.allowBuildScript = flag(SettingId::CvwAllowBuildScript);
    settings.runWpeinit = flag(SettingId::CvwRunWpeinit);
    settings.runNetworkInit = flag(SettingId::CvwRunNetworkInit);
    settings.ignoreDrvType = flag(SettingId::CvwIgnoreDrvType);
    settings.matchDrvLetters = flag(SettingId::CvwMatchDrvLetters);
    settings.optimizeWim = flag(SettingId::CvwOptimizeWIM);
    settings.backup = flag(SettingId::CvwBackup);
    settings.verifyBackup = flag(SettingId::CvwVerifyBackup);
    settings.verifyRestore = flag(SettingId::CvwVerifyRestore);
    SettingValue folder = ReadSetting(file, SettingId::CvwBackupFolder);
    if (!folder.text.empty()) settings.backupFolder = folder.text;
    settings.forceRestartDelay = ReadSetting(file, SettingId::CvwForceRestartDelay).number;
    settings.minFreeSpace = ReadSetting(file, SettingId::CvwMinFreeSpace).number;

    BuildConfig& config = PrimaryBuildConfig();
    config.corvaneVersionUsable = false;
    config.qfLauncherUsable = false;
}

}  // namespace qf
