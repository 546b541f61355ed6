#include "modes/RebuildTest.h"

#include "build/BuildConfig.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/SettingsFile.h"
#include "discovery/InstalledWinRE.h"
#include "discovery/SiblingPrograms.h"
#include "modes/CvwSettings.h"
#include "modes/DataStore.h"
#include "process/ProcessState.h"
#include "process/SettingsSchema.h"
#include "tools/WimVersion.h"
#include "winre/WimDetails.h"

namespace qf {
namespace {

// The WIM's details and the data store, as both tests read them.
void GatherBuildFacts(int detailsMode, const CvwLocation& location, RebuildFacts& facts, WimDetails& details) {
    facts.wimExists = !location.wimPath.empty() && FileExists(location.wimPath);
    if (!facts.wimExists) return;
    ReadWimDetails(detailsMode, details, false, true, location.wimPath);
    facts.informationResult = details.informationResult;
    facts.informationLoaded = details.informationLoaded;
    facts.programListResult = details.programListResult;
    facts.programListLoaded = details.programListLoaded;

    // NB: opening creates a missing hive on Windows, so look first.
    DataStore store;
    if (FileExists(location.storePath) && OpenDataStore(location.storePath, store)) {
        facts.storeOpened = true;
        facts.builderVer = store.ReadText(L"BuilderVer");
        facts.cvwBootWim = store.ReadNumber(L"CVWBootWIM");
        facts.versionCvw = store.ReadText(L"Version_CVW");
        facts.versionVarnum = store.ReadText(L"Version_Varnum");
        facts.versionQFLauncher = store.ReadText(L"Version_QFLauncher");
        facts.storedSize = store.ReadQword(L"WIMSize");
        facts.storedTime = store.ReadQword(L"WIMDateModified");
        store.Close();
    }
    ReadWimFileFacts(location.wimPath, facts.wimSize, facts.wimTime);
}

FileVersion InstalledVersion(const std::wstring& path) {
    FileVersion version;
    ReadFileVersion(path, version, false);
    return version;
}

std::wstring CorvaneFolder(const std::wstring& setting) {
    if (!setting.empty()) return setting;
    LocateCorvane();
    return Located().corvane;
}

}  // namespace

CvwLocation CvwBootWimLocation(bool backup, const std::wstring& programFolder, const std::wstring& folderName,
                               const std::wstring& backupFolder) {
    if (!backup)
        return {programFolder + L"\\" + folderName + L"\\boot.wim",
                programFolder + L"\\" + folderName + L"\\CVW_BootWIM_Data"};
    if (backupFolder.empty()) return {};
    std::wstring folder = backupFolder + L"\\CVW_BootWIM_Backup";
    return {folder + L"\\boot.wim", folder + L"\\CVW_BootWIM_Data"};
}

// NB: the backup is always written as winre.wim, whatever the installed
// file is called, so that name is looked for.
CvwLocation CvwWinRELocation(bool backup, const std::wstring& activeFolder, const std::wstring& fileName,
                             const std::wstring& backupFolder) {
    if (!backup) {
        if (activeFolder.empty() || fileName.empty()) return {};
        return {activeFolder + L"\\" + fileName, activeFolder + L"\\CVW_WinRE_Data"};
    }
    if (backupFolder.empty()) return {};
    std::wstring folder = backupFolder + L"\\CVW_WinRE_Backup";
    return {folder + L"\\winre.wim", folder + L"\\CVW_WinRE_Data"};
}

RebuildStep RebuildStepBootWIM(bool backup) {
    const ProgramPaths& paths = Process().paths;
    SettingsFile settings(paths.settingsPath);
    settings.Open(false);
    std::wstring corvaneSetting = ReadSetting(settings, SettingId::PathCVW).text;
    std::wstring varnumSetting = ReadSetting(settings, SettingId::PathVarnum).text;
    bool useSelectedWim = ReadSetting(settings, SettingId::WinRESource).number != 0;
    std::wstring selectedWim = ReadSetting(settings, SettingId::PathWinRESourceWIM).text;
    CvwSettings& cvw = Cvw();
    LoadCVWSettings(paths.settingsPath, cvw);

    RebuildFacts facts;
    facts.rebuildNewerQFVers = cvw.rebuildNewerQFVers;
    facts.rebuildNewerWinRE = cvw.rebuildNewerWinRE;
    WimDetails details;
    GatherBuildFacts(kWimDetailsBootWim,
                     CvwBootWimLocation(backup, paths.programFolder, PrimaryBuildConfig().cvwBootWimFolderName,
                                        cvw.backupFolder),
                     facts, details);
    RebuildStep step = DecideRebuild(facts);
    if (step != RebuildStep::None) return step;

    // What is installed and the WinRE source, only when they can decide.
    if (facts.rebuildNewerQFVers) {
        facts.installedCorvane = InstalledVersion(CorvaneFolder(corvaneSetting) + L"\\corvanew.exe");
        std::wstring varnum = varnumSetting;
        if (varnum.empty()) {
            LocateVarnum();
            varnum = Located().varnum;
        }
        facts.installedVarnum = InstalledVersion(varnum + L"\\win\\varnumw.exe");
    }
    if (facts.rebuildNewerWinRE) {
        WimDetails source;
        std::wstring sourcePath = useSelectedWim ? selectedWim : paths.programFolder + L"\\WinRE_Backup\\winre.wim";
        ReadWimDetails(kWimDetailsInstalledWinRE, source, true, false, sourcePath);
        facts.sourceInformationLoaded = source.informationLoaded;
        if (source.informationLoaded)
            facts.sourceComparedToImage = CompareWimVersions(source.information, details.information);
    }
    return DecideRebuild(facts);
}

RebuildStep RebuildStepWinRE(bool backup) {
    RebuildFacts facts;
    facts.winreMode = true;
    facts.windows7OrLater = IsWindows7OrLater(Host());
    if (!facts.windows7OrLater) return DecideRebuild(facts);

    const ProgramPaths& paths = Process().paths;
    SettingsFile settings(paths.settingsPath);
    settings.Open(false);
    std::wstring corvaneSetting = ReadSetting(settings, SettingId::PathCVW).text;
    CvwSettings& cvw = Cvw();
    LoadCVWSettings(paths.settingsPath, cvw);
    LocateInstalledWinRE(true);
    const InstalledWinRE& winre = InstalledWinREState();
    facts.activeWinREFolder = !winre.activeFolder.empty();
    facts.rebuildNewerQFVers = cvw.rebuildNewerQFVers;
    if (!facts.activeWinREFolder) return DecideRebuild(facts);

    WimDetails details;
    GatherBuildFacts(kWimDetailsInstalledWinRE,
                     CvwWinRELocation(backup, winre.activeFolder, winre.fileName, cvw.backupFolder), facts, details);
    RebuildStep step = DecideRebuild(facts);
    if (step != RebuildStep::None || !facts.rebuildNewerQFVers) return step;
    facts.installedCorvane = InstalledVersion(CorvaneFolder(corvaneSetting) + L"\\corvanew.exe");
    return DecideRebuild(facts);
}

bool NeedsRebuildBootWIM(bool backup) { return RebuildStepBootWIM(backup) != RebuildStep::None; }
bool NeedsRebuildWinRE(bool backup) { return RebuildStepWinRE(backup) != RebuildStep::None; }

}  // namespace qf
