#include "build/BuildOptionsLoad.h"

#include "core/FileIo.h"
#include "core/SettingsFile.h"
#include "process/ProcessState.h"
#include "process/TimeZones.h"

namespace qf {
namespace {

using enum SettingId;
using C = BuildConfig;

// constexpr: static set-up constructs the records before dynamic initialisers of
// other files are guaranteed to have run.
constexpr BuildOptionField kFields[] = {
    // [Options]
    {ScreenResolution, &C::screenResolution},
    {PauseBuild, &C::pauseBuild},
    {UseStartnetCmd, &C::useStartnetCmd},
    {BootPrompt, &C::bootPrompt},
    {TimeZone, &C::timeZoneCode},
    {LanguagePack, &C::languagePack},
    {LanguageFontsOpts, &C::languageFontsOpts},
    {AddFontSupport, &C::addFontSupport},
    {InputLocale, &C::inputLocale},
    {ScreenDPI, &C::screenDpi},
    {AddBitlocker, &C::addBitlocker},
    {AddDrivers, &C::addDrivers},
    {AddInstalledDrivers, &C::addInstalledDrivers},
    {OptimizeWIM, &C::optimizeWim},
    {OptimizeWinREWIM, &C::optimizeWinREWim},
    {InitScript, &C::initScript},
    {InitScriptHide, &C::initScriptHide},
    {RunScript, &C::runScript},
    {RunScriptHide, &C::runScriptHide},
    {BuildScript, &C::buildScript},
    {BuildScriptHide, &C::buildScriptHide},
    {BuildScriptLog, &C::buildScriptLog},
    {MBRReset, &C::mbrReset},
    {WiFiExportProfiles, &C::wifiExportProfiles},
    {WiFiExportType, &C::wifiExportType},
    {WiFiExportClearText, &C::wifiExportClearText},
    {WiFiAutoConnect, &C::wifiAutoConnect},
    {MouseSpeed, &C::mouseSpeed},
    {MousePrecision, &C::mousePrecision},
    {MouseSwap, &C::mouseSwap},
    {MouseCursorType, &C::mouseCursorType},
    {MouseCursorSize, &C::mouseCursorSize},
    {MouseCursorOpts, &C::mouseCursorOpts},
    {EfiSysBinFile, &C::efiSysBinFile},
    {WinRESource, &C::useSelectedWim},
    {WinREBootFiles, &C::bootFilesSource},
    {AllowUserWIMReplaceWinRE, &C::allowUserWimReplaceWinRE},
    {BuildID, &C::buildIdText},
    // [General], DISM
    {UseDismAPI, &C::useDismApi},
    {DismControl, &C::dismControl},
    {UseInstalledDism, &C::useInstalledDism},
    {UseDismx64, &C::useDismx64},
    {DismForceUnsigned, &C::dismForceUnsigned},
    // [Paths]
    {PathCVW, &C::corvaneFolder},
    {PathOstrane, &C::ostraneFolder},
    {PathVarnum, &C::varnumFolder},
    {PathSource, &C::kitSourceFolder},
    {PathWinRESourceWIM, &C::selectedWim},
};

// Puts a schema value into a field of any of the three kinds.
struct Assign {
    BuildConfig& config;
    const SettingValue& value;
    void operator()(bool C::*f) const { config.*f = value.number != 0; }
    void operator()(int C::*f) const { config.*f = value.number; }
    void operator()(std::wstring C::*f) const { config.*f = value.text; }
};

void ApplyTimeZone(BuildConfig& config) {
    int number = 0;
    const TimeZoneEntry* zone =
        ParseSettingNumber(config.timeZoneCode, number) ? TimeZoneByNumber(number) : nullptr;
    if (!zone) {
        config.timeZoneCode.clear();
        config.timeZoneName.clear();
        config.timeZoneDisplay.clear();
        return;
    }
    config.timeZoneName = zone->name;
    config.timeZoneDisplay = zone->display;
}

}  // namespace

std::span<const BuildOptionField> BuildOptionFields() { return kFields; }

void SetBuildOptionDefaults(BuildConfig& config) {
    for (const BuildOptionField& f : kFields) {
        SettingValue value = DefaultSettingValue(Setting(f.id));
        std::visit(Assign{config, value}, f.field);
    }
}

std::wstring EfiSysBinPath(std::wstring_view value, std::wstring_view programFolder) {
    if (value.empty()) return {};
    if (value[0] == L'\\' || (value.size() > 1 && value[1] == L':')) return std::wstring(value);
    std::wstring path(programFolder);
    path += L'\\';
    path += value;
    return path;
}

void LoadBuildOptions(SettingsFile& file, const BuildConfig& defaults, BuildConfig& config) {
    config.packages.Clear();
    config.imageLanguage.clear();

    for (const BuildOptionField& f : kFields) {
        SettingValue value = ReadSetting(file, f.id);
        if (value.fromDefault)
            std::visit([&](auto member) { config.*member = defaults.*member; }, f.field);
        else
            std::visit(Assign{config, value}, f.field);
    }

    if (ReadSetting(file, ConsoleOpts).number & 0x01) config.dismControl |= 0x10;
    if (!config.buildScript) config.buildScriptHide = false;
    if (!config.buildScript || !config.buildScriptHide) config.buildScriptLog = false;
    ApplyTimeZone(config);

    config.efiSysBinFile = EfiSysBinPath(config.efiSysBinFile, config.programFolder);
    if (!config.efiSysBinFile.empty() && !FileExists(config.efiSysBinFile)) config.efiSysBinFile.clear();

    // A BuildID of the user's replaces the generated one; the zero GUID then
    // tells the build to mark the image as custom.
    if (!config.buildIdText.empty())
        config.buildGuid.fill(0);
    else
        config.buildIdText = BuildGuidText(config.buildGuid);

    LoadDriverClassRules(file, config.driverClassRules);
}

void LoadBuildOptions(SettingsFile& file) {
    BuildConfig& primary = PrimaryBuildConfig();
    const ProgramPaths& paths = Process().paths;
    primary.startFolder = paths.startingDirectory;
    primary.programFolder = paths.programFolder;
    primary.configFolder = paths.configFolder;
    primary.windowsFolder = paths.windowsFolder;
    primary.dismLogPath = paths.dismLogPath;
    LoadBuildOptions(file, DefaultBuildConfig(), primary);
}

}  // namespace qf
