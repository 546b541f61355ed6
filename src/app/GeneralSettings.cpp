#include "app/GeneralSettings.h"

#include "core/SettingsFile.h"

namespace qf {

GeneralSettings& General() {
    static GeneralSettings settings;
    return settings;
}

void LoadGeneralSettings(const std::wstring& settingsPath) {
    SettingsFile file(settingsPath);
    GeneralSettings& g = General();
    g.log.enabled = file.ReadBool(L"General", L"Log", true);
    g.log.reset = file.ReadBool(L"General", L"LogReset", false);
    g.log.level = file.ReadInt(L"General", L"LogLevel", 1);
    g.dismLogReset = file.ReadBool(L"General", L"DismLogReset", true);
}

}  // namespace qf
