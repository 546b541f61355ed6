#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "modes/DataStore.h"
#include "process/OptionalFunctions.h"
#include "modes/CvwSettings.h"
#include "modes/RebuildRules.h"
#include "modes/RebuildTest.h"
#include "support/TestFiles.h"

namespace qf {
namespace {

TEST(CvwVersionText, ParsesFourNumbers) {
    struct Case {
        std::wstring text;
        int major, minor, build, revision;
    };
    const Case cases[] = {
        {L"1.32", 1, 32, 0, 0},          {L"3.0.62.3", 3, 0, 62, 3},   {L"", 0, 0, 0, 0},
        {L"10.x.5", 10, 0, 5, 0},        {L"1..2", 1, 0, 2, 0},        {L"1.2.3.4.5", 1, 2, 3, 4},
        {L"7", 7, 0, 0, 0},              {L"x", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FileVersion v = ParseVersionText(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
    }
}

// A CVW BootWIM build that can be used again.
RebuildFacts Reusable() {
    RebuildFacts f;
    f.wimExists = true;
    f.informationResult = 0;
    f.informationLoaded = true;
    f.programListResult = 0;
    f.programListLoaded = true;
    f.storeOpened = true;
    f.builderVer = L"1.32";
    f.cvwBootWim = 1;
    f.versionCvw = L"3.0.50.1";
    f.versionVarnum = L"5.1.0.0";
    f.versionQFLauncher = L"1.27.0.0";
    f.storedSize = f.wimSize = 123456789012ull;
    f.storedTime = f.wimTime = 0x01D9000011112222ull;
    f.installedCorvane = VersionOf(3, 0, 50, 1);
    f.installedVarnum = VersionOf(5, 1, 0, 0);
    return f;
}

FileVersion Read(int a, int b, int c, int d) {
    FileVersion v = VersionOf(a, b, c, d);
    v.status = kVersionRead;
    return v;
}

TEST(CvwRebuildDecision, EachStepAsksOrPasses) {
    struct Case {
        const char* name;
        std::function<void(RebuildFacts&)> change;
        RebuildStep expected;
    };
    const Case cases[] = {
        {"reusable", [](RebuildFacts&) {}, RebuildStep::None},
        {"WIM missing", [](RebuildFacts& f) { f.wimExists = false; }, RebuildStep::WimMissing},
        {"information result 9", [](RebuildFacts& f) { f.informationResult = 9; }, RebuildStep::WimDetails},
        {"information not loaded", [](RebuildFacts& f) { f.informationLoaded = false; }, RebuildStep::WimDetails},
        {"list result 9", [](RebuildFacts& f) { f.programListResult = 9; f.programListLoaded = false; },
         RebuildStep::WimDetails},
        {"list result 11 (old DISM)", [](RebuildFacts& f) { f.programListResult = 11; f.programListLoaded = false; },
         RebuildStep::None},
        {"store missing", [](RebuildFacts& f) { f.storeOpened = false; }, RebuildStep::DataStore},
        {"builder 0.9", [](RebuildFacts& f) { f.builderVer = L"0.9"; }, RebuildStep::StoredVersions},
        {"builder 1.25", [](RebuildFacts& f) { f.builderVer = L"1.25"; }, RebuildStep::MinimumVersions},
        {"builder 1.28", [](RebuildFacts& f) { f.builderVer = L"1.28"; }, RebuildStep::None},
        {"no Corvane stored", [](RebuildFacts& f) { f.versionCvw.clear(); }, RebuildStep::StoredVersions},
        {"no QFLauncher stored", [](RebuildFacts& f) { f.versionQFLauncher = L"0.0.0.0"; },
         RebuildStep::StoredVersions},
        {"QFLauncher 1.26", [](RebuildFacts& f) { f.versionQFLauncher = L"1.26.9.9"; },
         RebuildStep::MinimumVersions},
        {"Corvane 3.0.49", [](RebuildFacts& f) { f.versionCvw = L"3.0.49.9"; f.installedCorvane = Read(3, 0, 49, 9); },
         RebuildStep::MinimumVersions},
        {"size one more", [](RebuildFacts& f) { f.wimSize += 1; }, RebuildStep::SizeOrTime},
        {"size one less", [](RebuildFacts& f) { f.wimSize -= 1; }, RebuildStep::SizeOrTime},
        {"time one more", [](RebuildFacts& f) { f.wimTime += 1; }, RebuildStep::SizeOrTime},
        {"time one less", [](RebuildFacts& f) { f.wimTime -= 1; }, RebuildStep::SizeOrTime},
        {"CVWBootWIM 0", [](RebuildFacts& f) { f.cvwBootWim = 0; }, RebuildStep::NotCvwBootWim},
        {"Corvane newer, rebuild on", [](RebuildFacts& f) { f.installedCorvane = Read(3, 0, 51, 0); },
         RebuildStep::NewerPrograms},
        {"Corvane newer, rebuild off",
         [](RebuildFacts& f) { f.installedCorvane = Read(3, 0, 51, 0); f.rebuildNewerQFVers = false; },
         RebuildStep::None},
        {"Corvane unreadable", [](RebuildFacts& f) { f.installedCorvane = FileVersion{}; }, RebuildStep::None},
        {"Varnum 0.x newer than stored",
         [](RebuildFacts& f) { f.versionVarnum = L"0.5"; f.installedVarnum = Read(0, 9, 0, 0); }, RebuildStep::None},
        {"Varnum newer", [](RebuildFacts& f) { f.installedVarnum = Read(5, 2, 0, 0); }, RebuildStep::NewerPrograms},
        {"Varnum older", [](RebuildFacts& f) { f.installedVarnum = Read(5, 0, 9, 0); }, RebuildStep::None},
        {"WinRE source newer",
         [](RebuildFacts& f) { f.rebuildNewerWinRE = true; f.sourceInformationLoaded = true; f.sourceComparedToImage = 1; },
         RebuildStep::NewerWinRE},
        {"WinRE source equal",
         [](RebuildFacts& f) { f.rebuildNewerWinRE = true; f.sourceInformationLoaded = true; f.sourceComparedToImage = 0; },
         RebuildStep::None},
        {"WinRE source unreadable",
         [](RebuildFacts& f) { f.rebuildNewerWinRE = true; f.sourceInformationLoaded = false; f.sourceComparedToImage = 1; },
         RebuildStep::None},
        {"WinRE source newer, setting off",
         [](RebuildFacts& f) { f.sourceInformationLoaded = true; f.sourceComparedToImage = 1; }, RebuildStep::None},
    };
    for (const Case& c : cases) {
        RebuildFacts f = Reusable();
        c.change(f);
        EXPECT_EQ(DecideRebuild(f), c.expected) << c.name << ": " << RebuildStepName(DecideRebuild(f));
    }
}

TEST(CvwRebuildDecision, WinREModeTests) {
    struct Case {
        const char* name;
        std::function<void(RebuildFacts&)> change;
        RebuildStep expected;
    };
    const Case cases[] = {
        {"reusable", [](RebuildFacts&) {}, RebuildStep::None},
        {"Vista", [](RebuildFacts& f) { f.windows7OrLater = false; }, RebuildStep::OldWindows},
        {"no active folder", [](RebuildFacts& f) { f.activeWinREFolder = false; }, RebuildStep::NoActiveWinRE},
        {"CVWBootWIM is not asked", [](RebuildFacts& f) { f.cvwBootWim = 0; }, RebuildStep::None},
        {"Varnum is not asked", [](RebuildFacts& f) { f.installedVarnum = Read(9, 0, 0, 0); }, RebuildStep::None},
        {"WinRE source is not asked",
         [](RebuildFacts& f) { f.rebuildNewerWinRE = true; f.sourceInformationLoaded = true; f.sourceComparedToImage = 1; },
         RebuildStep::None},
        {"Corvane newer", [](RebuildFacts& f) { f.installedCorvane = Read(3, 1, 0, 0); }, RebuildStep::NewerPrograms},
        {"time off", [](RebuildFacts& f) { f.wimTime += 1; }, RebuildStep::SizeOrTime},
        {"builder 1.25", [](RebuildFacts& f) { f.builderVer = L"1.25"; }, RebuildStep::MinimumVersions},
    };
    for (const Case& c : cases) {
        RebuildFacts f = Reusable();
        f.winreMode = true;
        c.change(f);
        EXPECT_EQ(DecideRebuild(f), c.expected) << c.name << ": " << RebuildStepName(DecideRebuild(f));
    }
}

TEST(CvwLocations, CurrentAndBackup) {
    CvwLocation l = CvwBootWimLocation(false, L"C:\\QFWinPE", L"CVW_BootWIM", L"D:\\B");
    EXPECT_EQ(l.wimPath, L"C:\\QFWinPE\\CVW_BootWIM\\boot.wim");
    EXPECT_EQ(l.storePath, L"C:\\QFWinPE\\CVW_BootWIM\\CVW_BootWIM_Data");
    l = CvwBootWimLocation(true, L"C:\\QFWinPE", L"CVW_BootWIM", L"D:\\B");
    EXPECT_EQ(l.wimPath, L"D:\\B\\CVW_BootWIM_Backup\\boot.wim");
    EXPECT_EQ(l.storePath, L"D:\\B\\CVW_BootWIM_Backup\\CVW_BootWIM_Data");
    EXPECT_TRUE(CvwBootWimLocation(true, L"C:\\QFWinPE", L"CVW_BootWIM", L"").wimPath.empty());

    l = CvwWinRELocation(false, L"C:\\Recovery\\WindowsRE", L"winre.dat", L"D:\\B");
    EXPECT_EQ(l.wimPath, L"C:\\Recovery\\WindowsRE\\winre.dat");
    EXPECT_EQ(l.storePath, L"C:\\Recovery\\WindowsRE\\CVW_WinRE_Data");
    // The backup is always winre.wim, whatever the installed file is called.
    l = CvwWinRELocation(true, L"C:\\Recovery\\WindowsRE", L"winre.dat", L"D:\\B");
    EXPECT_EQ(l.wimPath, L"D:\\B\\CVW_WinRE_Backup\\winre.wim");
    EXPECT_EQ(l.storePath, L"D:\\B\\CVW_WinRE_Backup\\CVW_WinRE_Data");
    EXPECT_TRUE(CvwWinRELocation(false, L"", L"winre.wim", L"D:\\B").wimPath.empty());
}

TEST(CvwSettingsLoad, RangesDefaultsAndTheHeldFolder) {
    test::TempDir dir;
    std::wstring ini = dir.File(L"QFWinPE.ini");
    test::WriteBytes(ini,
                     "[CVWWinRE]\r\nForceRestartDelay=200\r\nMinFreeSpace=2\r\nBackupFolder=\r\nUseCVWBootWIM=1\r\n"
                     "RebuildNewerQFVers=0\r\nVerifyBackup=0\r\nOptimizeWIM=5\r\n");
    CvwSettings s;
    s.backupFolder = L"D:\\Held";
    BuildConfig& config = PrimaryBuildConfig();
    config.corvaneVersionUsable = config.qfLauncherUsable = true;
    LoadCVWSettings(ini, s);
    EXPECT_EQ(s.forceRestartDelay, 10);
    EXPECT_EQ(s.minFreeSpace, 15);
    EXPECT_EQ(s.backupFolder, L"D:\\Held");
    EXPECT_TRUE(s.useCvwBootWim);
    EXPECT_FALSE(s.rebuildNewerQFVers);
    EXPECT_FALSE(s.verifyBackup);
    EXPECT_TRUE(s.optimizeWim);
    EXPECT_TRUE(s.verifyRestore);       // missing: default
    EXPECT_FALSE(s.rebuildNewerWinRE);  // missing: default
    EXPECT_FALSE(config.corvaneVersionUsable);
    EXPECT_FALSE(config.qfLauncherUsable);

    test::WriteBytes(ini, "[CVWWinRE]\r\nForceRestartDelay=120\r\nMinFreeSpace=5\r\nBackupFolder=E:\\New\r\n");
    LoadCVWSettings(ini, s);
    EXPECT_EQ(s.forceRestartDelay, 120);
    EXPECT_EQ(s.minFreeSpace, 5);
    EXPECT_EQ(s.backupFolder, L"E:\\New");
    EXPECT_FALSE(s.useCvwBootWim);

    // No file at all: every default, the folder still held.
    LoadCVWSettings(dir.File(L"missing.ini"), s);
    EXPECT_EQ(s.forceRestartDelay, 10);
    EXPECT_TRUE(s.rebuildNewerQFVers);
    EXPECT_EQ(s.backupFolder, L"E:\\New");
}

// The writer of the CVW delivery and the reads of the rebuild tests agree
// on every name and type; a store that cannot be made is reported.
TEST(CvwDataStore, WrittenValuesReadBack) {
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    test::TempDir dir;
    BuildLog::SetPath(dir.File(L"log.txt"));
    BuildLog::SetSettings(LogSettings{});
    CvwDataValues v;
    v.builderVer = L"1.32";
    v.windowsName = L"Windows 7 Professional";
    v.windowsVer = L"6.1.7601";
    v.windowsArch = L"x64";
    v.winreVer = L"6.1.7601";
    v.winreArch = L"AMD64";
    v.buildId = L"{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    v.cvwBootWim = 1;
    v.wimSize = 0x123456789ull;
    v.wimDateModified = 0x01D9ABCDEF012345ull;
    v.versionCvw = L"3.0.62.3";
    v.versionVarnum = L"1.52.0.2";
    v.versionQFLauncher = L"1.31.0.0";
    const std::wstring path = dir.File(L"CVW_BootWIM_Data");
    ASSERT_TRUE(WriteCvwDataStore(path, v, true));
    ASSERT_TRUE(test::Exists(path));
    EXPECT_FALSE(test::Exists(path + L".tmp"));

    DataStore store;
    ASSERT_TRUE(OpenDataStore(path, store));
    EXPECT_EQ(store.ReadText(L"BuilderVer"), L"1.32");
    EXPECT_EQ(store.ReadText(L"WindowsName"), L"Windows 7 Professional");
    EXPECT_EQ(store.ReadText(L"WinREArch"), L"AMD64");
    EXPECT_EQ(store.ReadText(L"BuildID"), v.buildId);
    EXPECT_EQ(store.ReadNumber(L"CVWBootWIM"), 1u);
    EXPECT_EQ(store.ReadNumber(L"CVWWinRE"), 0u);
    EXPECT_EQ(store.ReadNumber(L"UpdateWinRE"), 0u);
    EXPECT_EQ(store.ReadQword(L"WIMSize"), v.wimSize);
    EXPECT_EQ(store.ReadQword(L"WIMDateModified"), v.wimDateModified);
    EXPECT_EQ(store.ReadText(L"Version_CVW"), L"3.0.62.3");
    EXPECT_EQ(store.ReadText(L"Version_Ostrane"), L"");  // written empty
    EXPECT_EQ(store.ReadText(L"Version_Varnum"), L"1.52.0.2");
    EXPECT_EQ(store.ReadText(L"Version_QFLauncher"), L"1.31.0.0");
    EXPECT_EQ(store.ReadNumber(L"WIMSize"), 0u);  // another type reads as nothing
    EXPECT_TRUE(store.Close());

    EXPECT_FALSE(WriteCvwDataStore(dir.File(L"no such folder\\CVW_WinRE_Data"), v, false));
    std::string log = test::ReadBytes(dir.File(L"log.txt"));
    EXPECT_NE(log.find("Error: Unable to save CVW WinRE data file"), std::string::npos) << log;
    BuildLog::SetPath(L"");
}

}  // namespace
}  // namespace qf
