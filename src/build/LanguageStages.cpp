// The servicing stages before customization: the image language, the
// language pack, the input locale and the time zone; and the packages once
// the DISM session is open.
#include "build/LanguageStages.h"

#include <windows.h>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/PackageRules.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"
#include "tools/WimQueries.h"

namespace qf {
namespace {

// Overall value and stage codes of the notes that switch the item bar's
// marquee style.
constexpr int32_t kMarqueeOverall = -5;
constexpr int32_t kMarqueeOnCode = 1000;
constexpr int32_t kMarqueeOffCode = 1001;

void WarnWithOutput(BuildRun& run, UINT warning) {
    BuildLog::LogText(warning);
    run.LogDismOutput();
    run.warnings = true;
}

const wchar_t* const kBitlockerPackages[] = {L"WinPE-WMI", L"WinPE-SecureStartup", L"WinPE-EnhancedStorage"};

}  // namespace

void ItemMarqueeOn(const BuildRun& run) {
    PostNote(run.state, ProgressNote::Progress(0, 100, kMarqueeOverall, kMarqueeOnCode));
}

void ItemMarqueeOff(const BuildRun& run, int32_t position) {
    PostNote(run.state, ProgressNote::Progress(position, 100, kMarqueeOverall, kMarqueeOffCode));
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SetImageLanguage(BuildRun& run) {
    BuildConfig& c = run.config;
    WimInfo info;
    GetWimInfo(run.dism, run.workingWim, info);  // a failure leaves it cleared
    c.imageLanguage = ChooseImageLanguage(c.languagePack, info.defaultLanguage, c.kitPackagesFolder, FolderExists);
}

bool AddLanguagePack(BuildRun& run) {
    BuildConfig& c = run.config;
    if (!run.WinPE() || c.languagePack.empty()) return false;
    run.LogAndShow(FormatText(Text(IDS_LPD_FMT_ADDING_LANGUAGE_PACK).c_str(), c.languagePack.c_str()));
    run.Progress(6, 41);
    const LanguagePackPaths paths = LanguagePackFiles(c.kitKind, c.kitPackagesFolder, c.languagePack);
    const bool fontFound = !paths.fontSupport.empty() && FileExists(paths.fontSupport);
    ItemMarqueeOn(run);
    if (run.dism.AddLanguagePack(paths.languagePack, c.languagePack) != kDismOk)
        WarnWithOutput(run, IDS_LPD_WARN_LANGUAGE_PACK);
    else if (c.addFontSupport && fontFound)
        c.packages.Add(paths.fontSupport);  // before every other package
    ItemMarqueeOff(run, 13);
    return true;
}

bool SetInputLocale(BuildRun& run) {
    const std::wstring& locale = run.config.inputLocale;
    if (locale.empty()) return false;
    run.LogAndShow(FormatText(Text(IDS_LPD_FMT_SETTING_INPUT_LOCALE).c_str(), locale.c_str()));
    run.Progress(13, 41);
    if (run.dism.SetInputLocale(locale) != kDismOk) WarnWithOutput(run, IDS_LPD_WARN_INPUT_LOCALE);
    return true;
}

bool SetTimeZone(BuildRun& run) {
    const BuildConfig& c = run.config;
    if (c.timeZoneCode.empty()) return false;
    const std::wstring setting = Text(IDS_LPD_SETTING_TIME_ZONE);
    BuildLog::LogLine(FormatText(Text(IDS_LPD_FMT_TIME_ZONE_LOG).c_str(), setting.c_str(), c.timeZoneCode.c_str(),
                                 c.timeZoneDisplay.c_str()));
    run.Show(setting);
    run.Progress(20, 42);
    if (run.dism.SetTimeZone(c.timeZoneName) != kDismOk) WarnWithOutput(run, IDS_LPD_WARN_TIME_ZONE);
    return true;
}

void AddPackages(BuildRun& run) {
    BuildConfig& c = run.config;
    if (!run.WinPE()) return;
    if (c.addBitlocker && c.kitKind == kKitADK) {
        for (const wchar_t* name : kBitlockerPackages)
            AddPackageByName(c.packages, c.kitPackagesFolder, c.imageLanguage, name, FileExists);
    }
    const std::wstring packageFile = c.programFolder + L"\\WinPEPackages.txt";
    std::string bytes;
    DWORD error = 0;
    if (FileExists(packageFile) && ReadFileBytes(packageFile, bytes, error)) {
        for (const std::wstring& name : PackageFileNames(bytes))
            AddPackageByName(c.packages, c.kitPackagesFolder, c.imageLanguage, name, FileExists);
    }
    if (c.packages.Empty()) return;

    const std::wstring installing = Text(IDS_LPD_INSTALLING_PACKAGES);
    run.LogAndShow(installing);
    ItemMarqueeOn(run);
    for (const std::wstring& path : c.packages.Paths()) {
        size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos) run.Show(installing + L"\n" + path.substr(slash + 1));
        if (!FileExists(path)) {
            BuildLog::LogLine(FormatText(Text(IDS_LPD_FMT_ERR_FILE_NOT_FOUND).c_str(), path.c_str()), 1, true);
            continue;
        }
        BuildLog::LogLine(path, 1, true);
        int result = run.dism.AddPackage(path);
        if (result == kDismOk) continue;
        const uint32_t exitCode = result == kDismExitCode ? run.dism.LastExitCode() : 0;
        BuildLog::LogLine(FormatText(Text(IDS_LPD_FMT_ERR_PACKAGE).c_str(), result, exitCode), 1, true);
        run.LogDismOutput();
    }
    ItemMarqueeOff(run, 25);
}

}  // namespace qf
