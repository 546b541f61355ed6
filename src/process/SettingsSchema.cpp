#include "process/SettingsSchema.h"

#include <array>

#include "core/IniText.h"
#include "process/DpiTable.h"
#include "process/TimeZones.h"

namespace qf {
namespace {

using enum SettingId;
using enum SettingType;
using enum RangeRule;

constexpr const wchar_t* G = kSectionGeneral;
constexpr const wchar_t* P = kSectionPaths;
constexpr const wchar_t* O = kSectionOptions;
constexpr const wchar_t* D = kSectionInstalledDrivers;
constexpr const wchar_t* C = kSectionCvwWinRE;

constexpr std::array<SettingDef, static_cast<size_t>(SettingId::Count)> kSchema{{
    {Log, G, L"Log", Bool, L"1"},
    {LogReset, G, L"LogReset", Bool, L"0"},
    {LogLevel, G, L"LogLevel", Int, L"1"},
    {IgnoreWarnings, G, L"IgnoreWarnings", Bool, L"0"},
    {NoUSBLimit, G, L"NoUSBLimit", Bool, L"0"},
    {Win7PEUSB3, G, L"Win7PEUSB3", Bool, L"1"},
    {SkipWinREStatusCheck, G, L"SkipWinREStatusCheck", Bool, L"0"},
    {KeepWinREBackups, G, L"KeepWinREBackups", Bool, L"1"},
    {BootWIMPromptRestart, G, L"BootWIMPromptRestart", Bool, L"1"},
    {BootWIMForceRestart, G, L"BootWIMForceRestart", Bool, L"0"},
    {BootWIMIgnoreDrvType, G, L"BootWIMIgnoreDrvType", Bool, L"0"},
    {BootWIMMatchDrvLetters, G, L"BootWIMMatchDrvLetters", Bool, L"0"},
    {UseDismAPI, G, L"UseDismAPI", Bool, L"1"},
    {UseInstalledDism, G, L"UseInstalledDism", Bool, L"0"},
    {UseDismx64, G, L"UseDismx64", Bool, L"0"},
    {DismForceUnsigned, G, L"DismForceUnsigned", Bool, L"1"},
    {DismControl, G, L"DismControl", Bits, L"0"},
    {DismSaveLog, G, L"DismSaveLog", Bool, L"0"},
    {DismLogReset, G, L"DismLogReset", Bool, L"1"},
    {DismLogLevel, G, L"DismLogLevel", Int, L"2", Between, 0, 2},
    {ConsoleOpts, G, L"ConsoleOpts", Bits, L"0"},
    {TempPath, G, L"TempPath", Path, L"", DrivePath},
    {WinRESearchLimit, G, L"WinRESearchLimit", Bool, L"1"},
    {WinRESearchLimitVal, G, L"WinRESearchLimitVal", Int, L"4"},
    {WinRESearchDetails, G, L"WinRESearchDetails", Bool, L"1"},
    {WinRESearchAlternates, G, L"WinRESearchAlternates", Bool, L"0"},
    {WinRESearchNetDrvs, G, L"WinRESearchNetDrvs", Bool, L"0"},
    // The digest of the archive this program was made with; kept out of the
    // first-run file, so that a later program with a new archive is not held
    // to an old digest.
    {Win7PEUSB3SHA256, G, L"Win7PEUSB3SHA256", Text,
     L"c03ba1c738e7413d6711afd008f7e9f0385c71325f945b5af327fe1b7cf92345"},

    {PathCVW, P, L"CVW", Path, L""},
    {PathOstrane, P, L"Ostrane", Path, L""},
    {PathVarnum, P, L"Varnum", Path, L""},
    {PathSource, P, L"Source", Path, L""},
    {PathWinRESourceWIM, P, L"WinRESourceWIM", Path, L""},

    {ScreenResolution, O, L"ScreenResolution", Text, L"-m3"},
    {PauseBuild, O, L"PauseBuild", Bool, L"0"},
    {UseStartnetCmd, O, L"UseStartnetCmd", Bool, L"0"},
    {BootPrompt, O, L"BootPrompt", Bool, L"0"},
    {TimeZone, O, L"TimeZone", Int, L"", TimeZoneNumber},
    {LanguagePack, O, L"LanguagePack", Text, L""},
    {LanguageFontsOpts, O, L"LanguageFontsOpts", Bits, L"0"},
    {AddFontSupport, O, L"AddFontSupport", Bool, L"1"},
    {InputLocale, O, L"InputLocale", Text, L""},
    {ScreenDPI, O, L"ScreenDPI", Int, L"0", DpiValue},
    {AddBitlocker, O, L"AddBitlocker", Bool, L"0"},
    {AddDrivers, O, L"AddDrivers", Bool, L"1"},
    {AddInstalledDrivers, O, L"AddInstalledDrivers", Bool, L"0"},
    {OptimizeWIM, O, L"OptimizeWIM", Bool, L"0"},
    {OptimizeWinREWIM, O, L"OptimizeWinREWIM", Bool, L"1"},
    {InitScript, O, L"InitScript", Bool, L"0"},
    {InitScriptHide, O, L"InitScriptHide", Bool, L"0"},
    {RunScript, O, L"RunScript", Bool, L"0"},
    {RunScriptHide, O, L"RunScriptHide", Bool, L"0"},
    {BuildScript, O, L"BuildScript", Bool, L"0"},
    {BuildScriptHide, O, L"BuildScriptHide", Bool, L"0"},
    {BuildScriptLog, O, L"BuildScriptLog", Bool, L"0"},
    {MBRReset, O, L"MBRReset", Bool, L"0"},
    {WiFiExportProfiles, O, L"WiFiExportProfiles", Bool, L"0"},
    {WiFiExportType, O, L"WiFiExportType", Int, L"0", Between, 0, 2},
    {WiFiExportClearText, O, L"WiFiExportClearText", Bool, L"0"},
    {WiFiAutoConnect, O, L"WiFiAutoConnect", Bool, L"0"},
    {MouseSpeed, O, L"MouseSpeed", Int, L"10", Between, 0, 20},
    {MousePrecision, O, L"MousePrecision", Bool, L"1"},
    {MouseSwap, O, L"MouseSwap", Bool, L"0"},
    {MouseCursorType, O, L"MouseCursorType", Int, L"0", Between, 0, 4},
    {MouseCursorSize, O, L"MouseCursorSize", Int, L"0", Between, 0, 8},
    {MouseCursorOpts, O, L"MouseCursorOpts", Bits, L"0"},
    {EfiSysBinFile, O, L"EfiSysBinFile", Path, L""},
    {WinRESource, O, L"WinRESource", Int, L"0", Between, 0, 1},
    {WinREBootFiles, O, L"WinREBootFiles", Int, L"0", Between, 0, 3},
    {AllowUserWIMReplaceWinRE, O, L"AllowUserWIMReplaceWinRE", Bool, L"0"},
    {BuildID, O, L"BuildID", Text, L""},

    // A class key is used only when present and not negative.
    {DriverClass, D, L"%s", Int, L"", AtLeast, 0},
    {DriverClassExclude, D, L"%s-Exclude-%d", Text, L""},

    {CvwUseCVWBootWIM, C, L"UseCVWBootWIM", Bool, L"0"},
    {CvwRebuildNewerQFVers, C, L"RebuildNewerQFVers", Bool, L"1"},
    {CvwRebuildNewerWinRE, C, L"RebuildNewerWinRE", Bool, L"0"},
    {CvwAddInstalledDrivers, C, L"AddInstalledDrivers", Bool, L"1"},
    {CvwAllowInitScript, C, L"AllowInitScript", Bool, L"0"},
    {CvwAllowBuildScript, C, L"AllowBuildScript", Bool, L"0"},
    {CvwRunWpeinit, C, L"RunWpeinit", Bool, L"1"},
    {CvwRunNetworkInit, C, L"RunNetworkInit", Bool, L"1"},
    {CvwIgnoreDrvType, C, L"IgnoreDrvType", Bool, L"0"},
    {CvwMatchDrvLetters, C, L"MatchDrvLetters", Bool, L"1"},
    {CvwOptimizeWIM, C, L"OptimizeWIM", Bool, L"1"},
    {CvwBackup, C, L"Backup", Bool, L"0"},
    {CvwVerifyBackup, C, L"VerifyBackup", Bool, L"1"},
    {CvwVerifyRestore, C, L"VerifyRestore", Bool, L"1"},
    {CvwBackupFolder, C, L"BackupFolder", Path, L""},
    {CvwForceRestartDelay, C, L"ForceRestartDelay", Int, L"10", Between, 5, 120},
    {CvwMinFreeSpace, C, L"MinFreeSpace", Int, L"15", AtLeast, 5},
}};

constexpr bool TableFollowsIds() {
    for (size_t i = 0; i < kSchema.size(); ++i)
        if (static_cast<size_t>(kSchema[i].id) != i) return false;
    return true;
}
static_assert(TableFollowsIds(), "the schema rows must follow the order of SettingId");

bool IsNumeric(SettingType type) { return type == Bool || type == Int || type == Bits; }

bool InRange(const SettingDef& def, int number) {
    switch (def.rule) {
        case Between: return number >= def.minimum && number <= def.maximum;
        case AtLeast: return number >= def.minimum;
        case DpiValue: return IsValidDpi(number) == number;
        case TimeZoneNumber: return number >= 1 && number <= kTimeZoneCount;
        default: return true;
    }
}

}  // namespace

std::span<const SettingDef> SettingsSchema() { return kSchema; }

const SettingDef& Setting(SettingId id) { return kSchema[static_cast<size_t>(id)]; }

const SettingDef* FindSetting(std::wstring_view section, std::wstring_view key) {
    for (const SettingDef& def : kSchema)
        if (NamesEqual(def.section, section) && NamesEqual(def.key, key)) return &def;
    return nullptr;
}

bool ParseSettingNumber(std::wstring_view text, int& number) {
    size_t at = 0;
    while (at < text.size() && IsNumberSpace(text[at])) ++at;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) ++at;
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9') return false;
    number = ParseLeadingInt(text);
    return true;
}

SettingValue DefaultSettingValue(const SettingDef& def) {
    SettingValue value;
    value.text = def.defaultText;
    if (IsNumeric(def.type) && !ParseSettingNumber(value.text, value.number)) value.number = 0;
    value.fromDefault = true;
    return value;
}

SettingValue LoadSettingValue(const SettingDef& def, std::wstring_view raw) {
    if (raw.empty()) return DefaultSettingValue(def);
    SettingValue value;
    value.fromDefault = false;
    if (!IsNumeric(def.type)) {
        value.text = raw;
        if (def.rule == DrivePath) {
            if (value.text.size() < 2 || value.text[1] != L':') return DefaultSettingValue(def);
            if (value.text.back() == L'\\') value.text.pop_back();
        }
        return value;
    }
    // Text without leading digits reads as 0, as the runtime converts it, so
    // "Log=no" switches the log off; the range rule then decides.
    const int number = ParseLeadingInt(raw);
    if (!InRange(def, number)) return DefaultSettingValue(def);
    value.number = def.type == Bool ? (number != 0 ? 1 : 0) : number;
    value.text = std::to_wstring(value.number);
    return value;
}

}  // namespace qf
