#include "app/DefaultSettingsFile.h"

#include <array>

namespace qf {
namespace {

using enum SettingId;

constexpr std::array kOptionsKeys{
    ScreenResolution, PauseBuild,     UseStartnetCmd,     BootPrompt,    TimeZone,
    LanguagePack,     InputLocale,    ScreenDPI,          AddDrivers,    AddInstalledDrivers,
    OptimizeWIM,      InitScript,     InitScriptHide,     RunScript,     RunScriptHide,
    BuildScript,      BuildScriptHide, BuildScriptLog,    WiFiExportProfiles, WiFiExportType,
    WiFiExportClearText, WiFiAutoConnect, MouseSpeed,     MousePrecision, MouseSwap,
};
constexpr std::array kPathsKeys{PathCVW, PathOstrane, PathVarnum, PathSource};
constexpr std::array kGeneralKeys{
    Log,          LogReset,       UseDismAPI,          UseInstalledDism,    UseDismx64,
    DismForceUnsigned, DismSaveLog, DismLogReset,      IgnoreWarnings,      NoUSBLimit,
    Win7PEUSB3,   SkipWinREStatusCheck, BootWIMPromptRestart, BootWIMForceRestart,
    BootWIMIgnoreDrvType, BootWIMMatchDrvLetters,
};

const std::array<DefaultFileSection, 3> kLayout{{
    {kSectionOptions, kOptionsKeys},
    {kSectionPaths, kPathsKeys},
    {kSectionGeneral, kGeneralKeys},
}};

}  // namespace

std::span<const DefaultFileSection> DefaultFileLayout() { return kLayout; }

std::wstring DefaultSettingsText() {
    std::wstring text;
    for (const DefaultFileSection& section : kLayout) {
        if (!text.empty()) text += L"\r\n";
        text += L"[";
        text += section.name;
        text += L"]\r\n";
        for (SettingId id : section.keys) {
            const SettingDef& def = Setting(id);
            text += def.key;
            text += L"=";
            text += def.defaultText;
            text += L"\r\n";
        }
    }
    return text;
}

}  // namespace qf
