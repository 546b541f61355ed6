#include "process/GeneralSettings.h"

#include <array>

#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"

namespace qf {
namespace {

using enum SettingId;

struct BoolField {
    SettingId id;
    bool GeneralSettings::*field;
};
struct IntField {
    SettingId id;
    int GeneralSettings::*field;
};

constexpr std::array<BoolField, 11> kBoolFields{{
    {IgnoreWarnings, &GeneralSettings::ignoreWarnings},
    {NoUSBLimit, &GeneralSettings::noUsbLimit},
    {Win7PEUSB3, &GeneralSettings::win7PeUsb3},
    {SkipWinREStatusCheck, &GeneralSettings::skipWinREStatusCheck},
    {BootWIMPromptRestart, &GeneralSettings::bootWimPromptRestart},
    {BootWIMForceRestart, &GeneralSettings::bootWimForceRestart},
    {BootWIMIgnoreDrvType, &GeneralSettings::bootWimIgnoreDrvType},
    {BootWIMMatchDrvLetters, &GeneralSettings::bootWimMatchDrvLetters},
    {UseDismAPI, &GeneralSettings::useDismApi},
    {DismSaveLog, &GeneralSettings::dismSaveLog},
    {DismLogReset, &GeneralSettings::dismLogReset},
}};

constexpr std::array<IntField, 3> kIntFields{{
    {DismControl, &GeneralSettings::dismControl},
    {DismLogLevel, &GeneralSettings::dismLogLevel},
    {ConsoleOpts, &GeneralSettings::consoleOpts},
}};

// Where the values come from: the file, or the schema's defaults.
template <typename Source>
GeneralSettings Collect(Source value) {
    GeneralSettings g;
    for (const BoolField& f : kBoolFields)
        g.*f.field = value(f.id).number != 0;
    for (const IntField& f : kIntFields) g.*f.field = value(f.id).number;
    g.log.enabled = value(Log).number != 0;
    g.log.reset = value(LogReset).number != 0;
    g.log.level = value(LogLevel).number;
    if (g.consoleOpts & 0x01) g.dismControl |= 0x10;
    g.tempPath = value(TempPath).text;
    g.source = value(PathSource).text;
    g.win7PeUsb3Sha256 = value(Win7PEUSB3SHA256).text;
    return g;
}

}  // namespace

GeneralSettings DefaultGeneralSettings() {
    return Collect([](SettingId id) { return DefaultSettingValue(Setting(id)); });
}

GeneralSettings& General() {
    static GeneralSettings settings = DefaultGeneralSettings();
    return settings;
}

void ReadGeneralSettings(SettingsFile& file, GeneralSettings& settings) {
    settings = Collect([&file](SettingId id) { return ReadSetting(file, id); });
}

}  // namespace qf
