#include "build/BuildOptionsLoad.h"

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "process/ProcessState.h"
#include "process/TimeZones.h"
#include "res/TextIds.h"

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

bool IsUsableBuildId(std::wstring_view text) {
    if (text.empty() || text.size() > kMaxBuildIdLength) return false;
    // Windows drops a trailing dot or blank from a file name, so the marker
    // found later would not be the one written.
    if (text.back() == L'.' || text.back() == L' ') return false;
    if (text.find(L"..") != std::wstring_view::npos) return false;
    for (wchar_t c : text) {
        if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) return false;
    }
    return true;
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
    // tells the build to mark the image as custom. The text becomes part of
    // file names (the build ID marker), so one that could name another
    // folder or that Windows refuses is dropped for the generated ID.
    if (!config.buildIdText.empty() && !IsUsableBuildId(config.buildIdText)) {
        BuildLog::LogLine(FormatText(ResourceText::Load(IDS_FMT_WARN_BUILD_ID_REFUSED).Wide(),
                                     config.buildIdText.c_str()));
        config.buildIdText.clear();
    }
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
