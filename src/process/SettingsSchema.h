// Every key of QFWinPE.ini with its type, default and range rule, in one
// table, and the one routine that turns a value read from the file into the
// value the program uses. Free of Windows headers.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qf {

class SettingsFile;

// One entry per key; the table in SettingsSchema.cpp follows this order.
enum class SettingId : int {
    // [General]
    Log, LogReset, LogLevel, IgnoreWarnings, NoUSBLimit, Win7PEUSB3, SkipWinREStatusCheck,
    KeepWinREBackups, BootWIMPromptRestart, BootWIMForceRestart, BootWIMIgnoreDrvType,
    BootWIMMatchDrvLetters, UseDismAPI, UseInstalledDism, UseDismx64, DismForceUnsigned, DismControl,
    DismSaveLog, DismLogReset, DismLogLevel, ConsoleOpts, TempPath, WinRESearchLimit,
    WinRESearchLimitVal, WinRESearchDetails, WinRESearchAlternates, WinRESearchNetDrvs, Win7PEUSB3SHA256,
    // [Paths]
    PathCVW, PathOstrane, PathVarnum, PathSource, PathWinRESourceWIM,
    // [Options]
    ScreenResolution, PauseBuild, UseStartnetCmd, BootPrompt, TimeZone, LanguagePack,
    LanguageFontsOpts, AddFontSupport, InputLocale, ScreenDPI, AddBitlocker, AddDrivers,
    AddInstalledDrivers, OptimizeWIM, OptimizeWinREWIM, InitScript, InitScriptHide, RunScript,
    RunScriptHide, BuildScript, BuildScriptHide, BuildScriptLog, MBRReset, WiFiExportProfiles,
    WiFiExportType, WiFiExportClearText, WiFiAutoConnect, MouseSpeed, MousePrecision, MouseSwap,
    MouseCursorType, MouseCursorSize, MouseCursorOpts, EfiSysBinFile, WinRESource, WinREBootFiles,
    AllowUserWIMReplaceWinRE, BuildID,
    // [InstalledDrivers]: keys named by a device class, formed with the key as format
    DriverClass, DriverClassExclude,
    // [CVWWinRE]
    CvwUseCVWBootWIM, CvwRebuildNewerQFVers, CvwRebuildNewerWinRE, CvwAddInstalledDrivers,
    CvwAllowInitScript, CvwAllowBuildScript, CvwRunWpeinit, CvwRunNetworkInit, CvwIgnoreDrvType,
    CvwMatchDrvLetters, CvwOptimizeWIM, CvwBackup, CvwVerifyBackup, CvwVerifyRestore,
    CvwBackupFolder, CvwForceRestartDelay, CvwMinFreeSpace,
    Count
};

enum class SettingType {
    Bool,  // "1"/"0"; any non-zero number reads as true
    Int,   // decimal
    Bits,  // decimal holding flags
    Text,
    Path,  // a full path without quotes
};

enum class RangeRule {
    None,
    Between,         // minimum..maximum, else the default
    AtLeast,         // minimum or more, else the default
    DpiValue,        // a value of the DPI table, else 0
    TimeZoneNumber,  // 1..98 (the time-zone table), else the default (empty)
    DrivePath,       // kept when its second character is ":", without a trailing "\"
};

struct SettingDef {
    SettingId id;
    const wchar_t* section;
    const wchar_t* key;  // a format ("%s", "%s-Exclude-%d") for the [InstalledDrivers] keys
    SettingType type;
    const wchar_t* defaultText;  // as the default file writes it; "" is empty
    RangeRule rule = RangeRule::None;
    int minimum = 0;
    int maximum = 0;
};

inline constexpr const wchar_t* kSectionGeneral = L"General";
inline constexpr const wchar_t* kSectionPaths = L"Paths";
inline constexpr const wchar_t* kSectionOptions = L"Options";
inline constexpr const wchar_t* kSectionInstalledDrivers = L"InstalledDrivers";
inline constexpr const wchar_t* kSectionCvwWinRE = L"CVWWinRE";

std::span<const SettingDef> SettingsSchema();
const SettingDef& Setting(SettingId id);
// The entry of section and key (names compared without case), or null.
const SettingDef* FindSetting(std::wstring_view section, std::wstring_view key);

struct SettingValue {
    std::wstring text;  // the value as the program uses it ("1"/"0" for booleans)
    int number = 0;     // numeric types; 0 for an empty default
    bool fromDefault = true;
};

// The value of a setting from the text read from the file (already trimmed).
// Missing and empty values give the default; a numeric setting reads its
// leading integer (0 when there are no digits: "no", "off") and then takes
// the default when that is outside its range.
SettingValue LoadSettingValue(const SettingDef& def, std::wstring_view raw);
SettingValue DefaultSettingValue(const SettingDef& def);

// Reads the key from an open file and applies LoadSettingValue; a file that
// is not open gives the default. keyName replaces the key of a format entry.
SettingValue ReadSetting(SettingsFile& file, SettingId id);
SettingValue ReadSetting(SettingsFile& file, SettingId id, const std::wstring& keyName);
// Writes the key in its section (the engine rewrites the whole file).
bool WriteSetting(SettingsFile& file, SettingId id, const std::wstring& value);

// A decimal number as the settings file holds it: optional white space (the
// same as ParseLeadingInt skips) and sign, then at least one digit; what
// follows the digits is ignored. False, with number untouched, otherwise.
bool ParseSettingNumber(std::wstring_view text, int& number);

}  // namespace qf
