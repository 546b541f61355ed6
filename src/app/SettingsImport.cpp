#include "app/SettingsImport.h"

#include <windows.h>

#include <array>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"

namespace qf {
namespace {

using enum SettingId;

constexpr const wchar_t* kSavedSettingsName = L"SavedSettings.ini";
constexpr const wchar_t* kLauncherName = L"QFLauncher.ini";
constexpr const wchar_t* kStartnetName = L"startnet.cmd";

// [Script_Options] of SavedSettings.ini and where each value goes.
struct ScriptOption {
    const wchar_t* savedKey;
    SettingId target;
};
constexpr std::array<ScriptOption, 12> kScriptOptions{{
    {L"ScreenResolution", ScreenResolution}, {L"PauseBuild", PauseBuild},
    {L"UseStartnetCmd", UseStartnetCmd},     {L"BootPrompt", BootPrompt},
    {L"TimeZone", TimeZone},                 {L"LanguagePack", LanguagePack},
    {L"InputLocale", InputLocale},           {L"ScreenDPI", ScreenDPI},
    {L"cvwpath", PathCVW},                   {L"ostranepath", PathOstrane},
    {L"varnumpath", PathVarnum},             {L"sourcepath", PathSource},
}};

// Keys copied between the saved launcher sections and QFLauncher.ini, with
// whether an empty value is written too.
struct LauncherKey {
    const wchar_t* key;
    bool writeEmpty;
};
constexpr std::array<LauncherKey, 26> kLauncherOptions{{
    {L"Mode", true},           {L"RunWpeinit", true},        {L"RunNetworkInit", true},
    {L"BackgroundInit", true}, {L"CVWModeParameters", true}, {L"FindBootDrive", true},
    {L"MatchBuildID", false},  {L"MaxSearchTime", true},     {L"UpdatePrograms", true},
    {L"DisableFirewall", true}, {L"Log", false},             {L"WaitForRemovableStorage", false},
    {L"AlwaysOnTop", false},   {L"ClosedTransparency", false}, {L"TransparentClosed", false},
    {L"WMIService", false},    {L"AccessibilityOpts", false}, {L"NarratorOpts", false},
    {L"MouseOver", false},     {L"MouseLeave", false},       {L"MouseLeaveDelay", false},
    {L"Style", false},         {L"ConsoleOpts", false},      {L"ConsoleFontSize", false},
    {L"LogLevel", false},      {L"MatchDrives", false},
}};
constexpr std::array<LauncherKey, 6> kMenuItemKeys{{
    {L"Name", true}, {L"Path", true}, {L"Path64", false},
    {L"WorkingDir", true}, {L"Parameters", true}, {L"Icon", true},
}};

// A menu count far beyond any real menu would keep start-up busy.
constexpr int kMaxMenuItems = 999;

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
    return FormatText(L"%s\\%s", folder.c_str(), name);
}

// Puts text as UTF-8 without signature in place of path, through a
// temporary file so that a failed write leaves the old file whole.
bool WriteTextFile(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L"_tmp";
    DWORD error = 0;
    bool ok = WriteFileBytes(temp, bytes, error) && ReplaceWithFile(temp, path, error);
    ::DeleteFileW(temp.c_str());
    return ok;
}

// Section names of an INI file's text, compared without case.
bool HasSection(const std::vector<std::wstring>& lines, const std::wstring& name) {
    for (const std::wstring& line : lines) {
        IniLine parsed = ParseIniLine(line);
        if (parsed.kind == IniLine::Kind::Section && NamesEqual(parsed.name, name)) return true;
    }
    return false;
}

std::vector<std::wstring> FileLines(const std::wstring& path) {
    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(path, bytes, error)) return {};
    FileEncoding encoding = DetectEncoding(std::string_view(bytes).substr(0, 4));
    if (encoding == FileEncoding::Unsupported) return {};
    return SplitLines(DecodeFileText(bytes, encoding));
}

void ImportLauncherSettings(SettingsFile& saved, const ProgramPaths& paths) {
    BuildLog::LogText(IDS_IMPORTING_SAVED_LAUNCHER);
    const std::wstring launcherPath = InFolder(paths.configFolder, kLauncherName);
    if (!FileExists(launcherPath))
        ::CopyFileW(InFolder(paths.programFolder, kLauncherName).c_str(), launcherPath.c_str(), TRUE);
    SettingsFile launcher(launcherPath);
    for (const LauncherKey& k : kLauncherOptions)
        CopyValue(saved, L"QFLauncher_Options", k.key, launcher, L"Options", k.key, k.writeEmpty);

    CopyValue(saved, L"QFLauncher_Menu", L"DisplayCount", launcher, L"Menu", L"DisplayCount", false);
    std::wstring itemCount;
    saved.Read(L"QFLauncher_Menu", L"ItemCount", itemCount);
    launcher.Write(L"Menu", L"ItemCount", itemCount);
    int count = 0;
    if (!ParseSettingNumber(itemCount, count)) count = 0;
    if (count > kMaxMenuItems) count = kMaxMenuItems;
    // Items that the saved file does not hold are not made up as empty ones.
    const std::vector<std::wstring> savedLines = FileLines(saved.Path());
    for (int i = 1; i <= count; ++i) {
        const std::wstring from = FormatText(L"QFLauncher_Menu_Item_%d", i);
        if (!HasSection(savedLines, from)) continue;
        const std::wstring to = FormatText(L"Menu_Item_%d", i);
        for (const LauncherKey& k : kMenuItemKeys) CopyValue(saved, from, k.key, launcher, to, k.key, k.writeEmpty);
    }
}

void ImportStartnet(const std::wstring& savedPath, const ProgramPaths& paths) {
    BuildLog::LogText(IDS_IMPORTING_SAVED_STARTNET);
    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(savedPath, bytes, error)) return;
    // Bytes that are not UTF-8 are carried over unchanged rather than replaced.
    FileEncoding encoding = DetectEncoding(std::string_view(bytes).substr(0, 4));
    std::wstring text = encoding == FileEncoding::Utf16Le
                            ? DecodeFileText(bytes, encoding)
                            : Utf8ToWide(std::string_view(bytes).substr(SignatureLength(encoding)), InvalidUtf8::Preserve);
    std::wstring block = StartnetBlockText(text);
    // Without a block line the config folder's startnet.cmd (if any) stays.
    if (block.empty()) return;
    WriteTextFile(InFolder(paths.configFolder, kStartnetName), WideToUtf8(block, InvalidUtf8::Preserve));
}

}  // namespace

std::wstring DecodeScriptText(const std::string& bytes) {
    FileEncoding encoding = DetectEncoding(std::string_view(bytes).substr(0, 4));
    if (encoding == FileEncoding::Utf16Le || encoding == FileEncoding::Utf8Bom) return DecodeFileText(bytes, encoding);
    std::wstring text = Utf8ToWide(bytes, InvalidUtf8::Preserve);
    if (!HasUnpairedSurrogate(text) || bytes.empty()) return text;
    int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring ansi(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), ansi.data(), units);
    return ansi;
}

bool WantsSavedSettingsImport(const ProgramPaths& paths) {
    SettingsFile saved(InFolder(paths.programFolder, kSavedSettingsName));
    std::wstring value;
    int number = 0;
    return saved.IsOpen() && saved.Read(L"Options", L"UseSavedSettings", value) &&
           ParseSettingNumber(value, number) && number == 1;
}

void ImportSavedSettings(const ProgramPaths& paths) {
    const std::wstring savedPath = InFolder(paths.programFolder, kSavedSettingsName);
    SettingsFile saved(savedPath);
    SettingsFile settings(paths.settingsPath);
    for (const ScriptOption& o : kScriptOptions) {
        const SettingDef& target = Setting(o.target);
        CopyValue(saved, L"Script_Options", o.savedKey, settings, target.section, target.key, false);
    }
    ImportLauncherSettings(saved, paths);
    ImportStartnet(savedPath, paths);
}

bool ImportLegacyScript(const ProgramPaths& paths) {
    const wchar_t* name = L"QFWinRE.cmd";
    std::wstring path = InFolder(paths.programFolder, name);
    if (!FileExists(path)) {
        name = L"QFWinPE.cmd";
        path = InFolder(paths.programFolder, name);
        if (!FileExists(path)) return false;
    }
    BuildLog::LogLine(FormatText(Text(IDS_FMT_IMPORTING_SCRIPT).c_str(), name));
    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(path, bytes, error)) return false;
    SettingsFile settings(paths.settingsPath);
    for (const LegacyValue& v : ParseLegacyScript(SplitLines(DecodeScriptText(bytes))))
        WriteSetting(settings, v.id, v.value);
    return true;
}

}  // namespace qf
