// The program stages, markers and build text file on a folder that plays
// the mounted image, with stand-in program files whose content names their
// source.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "build/BuildMarkers.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/ProgramStagesPause.h"
#include "core/BackgroundWorker.h"
#include "core/FileTree.h"
#include "core/TextCodec.h"
#include "support/TestFiles.h"

using namespace qf;
using test::Exists;
using test::ReadBytes;

namespace {

void Plant(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    std::wstring folder;
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= slash; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    test::WriteBytes(path, WideToUtf8(path.substr(slash + 1)));
}

std::string Content(const std::wstring& path) { return Exists(path) ? ReadBytes(path) : "<missing>"; }

std::set<std::wstring> Markers(const std::wstring& mount) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((mount + kMarkerFolder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

struct Fixture {
    test::TempDir dir;
    WorkerState state;
    BuildConfig config;
    std::wstring mount = dir.File(L"mount");
    std::wstring hiveStem = L"QFWINPE_TEST_STAGES_" + std::to_wstring(::GetCurrentProcessId());

    Fixture(bool image64, bool withOstrane, bool withVarnum) {
        SetStagePauseForTests([](DWORD) {});
        const std::wstring sfx = image64 ? L"64" : L"";
        config.programFolder = dir.File(L"prog");
        config.configFolder = config.programFolder + L"\\config";
        config.corvaneFolder = dir.File(L"cvw");
        config.ostraneFolder = dir.File(L"ostrane");
        config.varnumFolder = dir.File(L"varnum");
        config.systemHiveKey = hiveStem + L"_SYSTEM";
        config.softwareHiveKey = hiveStem + L"_SOFTWARE";
        config.defaultHiveKey = hiveStem + L"_DEFAULT";
        for (const wchar_t* f : {L"qflauncher.exe", L"qflauncher64.exe", L"qflauncher_lang.dll",
                                 L"qflauncher64_lang.dll", L"cvw.ini"})
            Plant(config.programFolder + L"\\" + f);
        Plant(config.configFolder + L"\\qflauncher.ini");
        for (const wchar_t* f : {L"corvanew.exe", L"corvanew64.exe", L"cvwlang.dll", L"cvwlang64.dll", L"cvw.ini",
                                 L"slabinfo.exe", L"slabinfo64.exe", L"qfoflhelper.sys", L"qfoflhelper64.sys",
                                 L"discboot.f35", L"discboot.cvd", L"discboot.cvl", L"discboot\\a\\part1.bin"})
            Plant(config.corvaneFolder + L"\\" + f);
        if (withOstrane)
            for (const wchar_t* f :
                 {L"ostrane.exe", L"ostrane64.exe", L"ostrane_lang.dll", L"ostrane64_lang.dll", L"brindle.exe",
                  L"brindle64.exe", L"brindle_lang.dll", L"brindle64_lang.dll", L"brindle.w10.x64.sys",
                  L"brindle.w10.sys", L"brindle.x64.sys", L"brindle.xp.sys", L"coppice\\coppice.exe",
                  L"coppice\\coppice64.exe", L"coppice\\coppice_lang.dll", L"coppice\\coppice64_lang.dll",
                  L"coppice\\setup.exe", L"coppice\\setupx64.exe", L"coppice\\coppice_w6.cat",
                  L"coppice\\coppice_w6.inf", L"coppice\\coppice_w10.cat", L"coppice\\coppice_w10.inf",
                  L"coppice\\x64\\coppice_w6.sys", L"coppice\\x64\\coppice_w10.sys", L"coppice\\x86\\coppice_w6.sys",
                  L"coppice\\x86\\coppice_w10.sys"})
                Plant(config.ostraneFolder + L"\\" + f);
        for (const wchar_t* f : {L"win\\ignis.exe", L"win\\ignis64.exe"}) Plant(config.varnumFolder + L"\\" + f);
        if (withVarnum)
            for (const wchar_t* f : {L"win\\varnumw.exe", L"win\\varnumw64.exe", L"scripts\\public\\s.cmd"})
                Plant(config.varnumFolder + L"\\" + f);
        Plant(mount + L"\\Windows\\System32\\Drivers\\keep.sys");
        ::CreateDirectoryW((mount + L"\\Program Files").c_str(), nullptr);
        (void)sfx;
    }
    ~Fixture() {
        for (const wchar_t* hive : {L"_SYSTEM", L"_SOFTWARE", L"_DEFAULT"})
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (hiveStem + hive).c_str());
    }

    // Runs the stages as the configure and finalize stages do.
    void Run(int buildType, bool image64, int imageMajor, uint64_t freeMiB = 1000, int minFree = 15) {
        config.buildType = buildType;
        config.winreFreeSpaceMiB = freeMiB;
        BuildRun run(state, config);
        run.mountFolder = mount;
        run.image64 = image64;
        run.imageSuffix = image64 ? L"64" : L"";
        run.imageVersion = VersionOf(imageMajor, imageMajor == 6 ? 3 : 0, 9600, 0);
        run.subpaths = ChooseSubpaths(2);
        run.cvw.minFreeSpace = minFree;
        WriteBuildMarker(run);
        for (void (*stage)(BuildRun&) : {AddQFLauncher, AddCorvane, AddOstrane, AddBrindle, AddCoppice, AddVarnum})
            stage(run);
        WriteBuildTextAndMarkers(run);
    }

    std::wstring Corvane() const { return mount + L"\\Program Files\\Quillfen Labs\\Corvane\\V2"; }
    std::wstring Ostrane() const { return mount + L"\\Program Files\\Quillfen Labs\\Ostrane"; }
    std::wstring Varnum() const { return mount + L"\\Program Files\\Quillfen Labs\\Varnum Tool Suite Pro"; }
    std::wstring System32() const { return mount + L"\\Windows\\System32"; }
};

}  // namespace

TEST(ProgramStages, SixtyFourBitImageOfWindows10) {
    Fixture f(true, true, true);
    f.config.varnumFound = true;
    // Copies of an earlier build with the bundle folders, and an old marker.
    Plant(f.mount + L"\\Program Files\\Quillfen Imaging Suite\\old.exe");
    Plant(f.mount + L"\\Program Files (x86)\\Quillfen Imaging Suite\\Ostrane\\old.exe");
    Plant(f.mount + kMarkerFolder + L"\\CORVANEW_1.0.0.0[1.0.0.0]");
    Plant(f.Corvane() + L"\\cvw_CVWWinRE.ini");
    ::CreateDirectoryW((f.config.programFolder + L"\\ISO").c_str(), nullptr);  // made by the ISO reset
    ::CreateDirectoryW((f.config.programFolder + L"\\ISO\\QFData").c_str(), nullptr);
    f.Run(kBuildBootMedia, true, 10);

    EXPECT_FALSE(Exists(f.mount + L"\\Program Files\\Quillfen Imaging Suite"));
    EXPECT_FALSE(Exists(f.mount + L"\\Program Files (x86)\\Quillfen Imaging Suite\\Ostrane"));
    EXPECT_EQ(Content(f.System32() + L"\\QFLauncher.exe"), "qflauncher64.exe");
    EXPECT_EQ(Content(f.System32() + L"\\QFLauncher_lang.dll"), "qflauncher64_lang.dll");
    // The configuration's copy, with the build's launcher keys written into it.
    const std::string launcher = Content(f.System32() + L"\\QFLauncher.ini");
    EXPECT_EQ(launcher.rfind("qflauncher.ini\r\n", 0), 0u) << launcher;
    EXPECT_NE(launcher.find("\r\n[Options]\r\nInitScriptHide=0\r\n"), std::string::npos) << launcher;
    for (const wchar_t* target : {L"corvanew.exe", L"corvanew64.exe"})
        EXPECT_EQ(Content(f.Corvane() + L"\\" + target), "corvanew64.exe");
    for (const wchar_t* target : {L"cvwlang.dll", L"cvwlang64.dll"})
        EXPECT_EQ(Content(f.Corvane() + L"\\" + target), "cvwlang64.dll");
    EXPECT_EQ(Content(f.Corvane() + L"\\slabinfo.exe"), "slabinfo64.exe");
    EXPECT_EQ(Content(f.Corvane() + L"\\qfoflhelper64.sys"), "qfoflhelper64.sys");
    EXPECT_EQ(Content(f.Corvane() + L"\\discboot\\a\\part1.bin"), "part1.bin");
    // Build types 1-4: Corvane's own settings file, then the program folder's over it.
    EXPECT_FALSE(Exists(f.Corvane() + L"\\cvw_CVWWinRE.ini"));
    EXPECT_EQ(Content(f.Corvane() + L"\\cvw.ini"), "cvw.ini");
    EXPECT_EQ(Content(f.System32() + L"\\corvanew.cmd"),
              "@echo off\r\nstart \"CVW\" \"%SystemDrive%\\Program Files\\Quillfen Labs\\Corvane\\V2\\corvanew.exe\"\r\n");
    EXPECT_EQ(Content(f.Ostrane() + L"\\ostrane64.exe"), "ostrane64.exe");
    EXPECT_EQ(Content(f.Ostrane() + L"\\ostrane.exe"), "ostrane64.exe");
    EXPECT_EQ(Content(f.System32() + L"\\Drivers\\brindle.sys"), "brindle.w10.x64.sys");
    EXPECT_EQ(Content(f.Ostrane() + L"\\coppice\\setup.exe"), "setupx64.exe");
    EXPECT_EQ(Content(f.Ostrane() + L"\\coppice\\x64\\coppice_w10.sys"), "coppice_w10.sys");
    EXPECT_EQ(Content(f.Ostrane() + L"\\coppice\\coppice_w10.inf"), "coppice_w10.inf");
    EXPECT_EQ(Content(f.Varnum() + L"\\win\\varnumw64.exe"), "varnumw64.exe");
    EXPECT_EQ(Content(f.Varnum() + L"\\scripts\\public\\s.cmd"), "s.cmd");
    EXPECT_EQ(Content(f.System32() + L"\\ignis.exe"), "ignis64.exe");
    EXPECT_EQ(Content(f.System32() + L"\\varnumw.cmd"),
              "@echo off\r\nstart \"Varnum\" \"%SystemDrive%\\Program Files\\Quillfen Labs\\Varnum Tool Suite "
              "Pro\\win\\varnumw64.exe\"\r\n");

    // Stand-ins without version resources: zeros; the old marker is gone.
    const std::set<std::wstring> expected = {
        L"WINREx64_10.0.9600.0",          L"QFLAUNCHER_0.0.0.0[0.0.0.0]", L"CORVANEW_0.0.0.0[0.0.0.0]",
        L"OSTRANE_0.0.0.0[0.0.0.0]",      L"BRINDLE_0.0.0.0[0.0.0.0]",    L"COPPICE_0.0.0.0[0.0.0.0]",
        L"VARNUM_0.0.0.0[0.0.0.0]_PRO",   L"BUILD-ID_CUSTOM",             L"BUILDER_0.0.0.0[0.0.0.0]",
    };
    EXPECT_EQ(Markers(f.mount), expected);
    EXPECT_EQ(Content(f.mount + kMarkerFolder + L"\\BUILD-ID_CUSTOM"), "0");
    // Build type 2: the text file in ISO\QFData and a copy in the image.
    const std::string text = Content(f.config.programFolder + L"\\ISO\\QFData\\QFWinRE.txt");
    EXPECT_EQ(text.rfind("Created using QFWinPE/RE Builder version 1.32.\r\nBuild source: ", 0), 0u) << text;
    EXPECT_EQ(Content(f.System32() + L"\\QFWinRE.txt"), text);
}

TEST(ProgramStages, OlderImagesAndMissingPrograms) {
    {
        // Windows 8.1: the older Brindle driver although the Windows 10 one is there, Coppice "w6".
        Fixture f(true, true, false);
        f.Run(kBuildCvwBootWim, true, 6);
        EXPECT_EQ(Content(f.System32() + L"\\Drivers\\brindle.sys"), "brindle.x64.sys");
        EXPECT_EQ(Content(f.Ostrane() + L"\\coppice\\x64\\coppice_w6.sys"), "coppice_w6.sys");
        EXPECT_EQ(Content(f.Ostrane() + L"\\coppice\\coppice_w6.cat"), "coppice_w6.cat");
        EXPECT_FALSE(Exists(f.Varnum()));
        std::set<std::wstring> markers = Markers(f.mount);
        EXPECT_TRUE(markers.count(kCvwBootWimMarker));
        EXPECT_TRUE(markers.count(L"VARNUM_0.0.0.0[0.0.0.0]"));
        // Type 4 writes QFWinRE.txt into CVW_BootWIM and copies it into the image.
        EXPECT_EQ(Content(f.System32() + L"\\QFWinRE.txt"),
                  Content(f.config.programFolder + L"\\CVW_BootWIM\\QFWinRE.txt"));
    }
    {
        // A 32-bit boot file image without Ostrane or Varnum: ignis.exe from the Varnum folder anyway.
        Fixture f(false, false, false);
        f.Run(kBuildBootFile, false, 10);
        EXPECT_EQ(Content(f.System32() + L"\\ignis.exe"), "ignis.exe");
        EXPECT_EQ(Content(f.Corvane() + L"\\corvanew.exe"), "corvanew.exe");
        EXPECT_FALSE(Exists(f.Corvane() + L"\\corvanew64.exe"));
        EXPECT_FALSE(Exists(f.Ostrane()));
        EXPECT_FALSE(Exists(f.System32() + L"\\ostrane.cmd"));
        EXPECT_TRUE(Markers(f.mount).count(L"OSTRANE_0.0.0.0[0.0.0.0]"));
    }
}

TEST(ProgramStages, CvwWinReWithLittleSpace) {
    Fixture f(true, true, true);
    Plant(f.System32() + L"\\brindle.cmd");  // an earlier build had Brindle
    Plant(f.config.programFolder + L"\\cvw.ini");
    Plant(f.Corvane() + L"\\cvw.ini");  // kept: types 0 and 5 copy only over a missing one
    f.Run(kBuildCvwWinRE, true, 10, 16, 15);  // 16 MiB free, 15 + 2 needed
    EXPECT_FALSE(Exists(f.Corvane() + L"\\slabinfo.exe"));
    EXPECT_FALSE(Exists(f.Corvane() + L"\\discboot.f35"));
    EXPECT_FALSE(Exists(f.Corvane() + L"\\discboot.cvl"));
    EXPECT_EQ(Content(f.Corvane() + L"\\cvw_CVWWinRE.ini"), "cvw.ini");
    EXPECT_EQ(Content(f.Corvane() + L"\\qfoflhelper64.sys"), "qfoflhelper64.sys");
    EXPECT_FALSE(Exists(f.Ostrane() + L"\\ostrane.exe"));
    EXPECT_EQ(Content(f.Ostrane() + L"\\brindle.exe"), "brindle64.exe");
    EXPECT_FALSE(Exists(f.Ostrane() + L"\\coppice"));
    EXPECT_FALSE(Exists(f.Varnum()));
    EXPECT_TRUE(Exists(f.System32() + L"\\QFWinRE.txt"));
}

TEST(ProgramStages, ModifyWinReSkipsCvlWithoutRoom) {
    Fixture f(false, false, false);
    test::WriteBytes(f.config.corvaneFolder + L"\\discboot\\a\\part1.bin", std::string(3 << 20, 'x'));
    f.Run(kBuildModifyWinRE, false, 10, 19, 40);  // 3 + 15 (the default, not 40) + 2 = 20 needed
    EXPECT_EQ(Content(f.Corvane() + L"\\slabinfo.exe"), "slabinfo.exe");
    EXPECT_FALSE(Exists(f.Corvane() + L"\\discboot.cvl"));
    EXPECT_FALSE(Exists(f.Corvane() + L"\\discboot"));
    EXPECT_EQ(Content(f.Corvane() + L"\\cvw.ini"), "cvw.ini");
    EXPECT_EQ(Content(f.Corvane() + L"\\cvw_CVWWinRE.ini"), "cvw.ini");
    f.Run(kBuildModifyWinRE, false, 10, 20, 40);
    EXPECT_EQ(Content(f.Corvane() + L"\\discboot.cvl"), "discboot.cvl");
    EXPECT_EQ(FolderSize(f.Corvane() + L"\\discboot"), uint64_t{3} << 20);
}

TEST(FileTree, CopyTreeAndFolderSize) {
    test::TempDir dir;
    Plant(dir.File(L"src\\a.txt"));
    Plant(dir.File(L"src\\sub\\deeper\\b.txt"));
    ::CreateDirectoryW(dir.File(L"src\\empty").c_str(), nullptr);
    Plant(dir.File(L"dst\\x\\y\\a.txt"));
    ::SetFileAttributesW(dir.File(L"dst\\x\\y\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    DWORD error = 0;
    ASSERT_TRUE(CopyTree(dir.File(L"src"), dir.File(L"dst\\x\\y"), error)) << error;
    EXPECT_EQ(Content(dir.File(L"dst\\x\\y\\sub\\deeper\\b.txt")), "b.txt");
    EXPECT_TRUE(Exists(dir.File(L"dst\\x\\y\\empty")));
    EXPECT_EQ(FolderSize(dir.File(L"src")), 10u);
    EXPECT_EQ(FolderSize(dir.File(L"missing")), 0u);
    EXPECT_FALSE(CopyTree(dir.File(L"missing"), dir.File(L"dst2"), error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyTree(dir.File(L"src\\a.txt"), dir.File(L"dst3"), error));
    ASSERT_TRUE(DeleteTree(dir.File(L"dst")));
}
