// The start-up configuration stages on a folder that plays the mounted
// image, with a program folder, a configuration folder and a host Windows
// folder whose files name their origin.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/StartupRules.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "support/TestFiles.h"
#include "tools/ProcessRunner.h"

using namespace qf;
using test::Exists;
using test::ReadBytes;

namespace {

// The search starts at index 3 to step over a drive root such as "C:\". For C:\a\b.txt the first
// hit is at 4, which creates C:\a. Results are ignored because most parents exist already; a
// folder that is really missing shows up when the file is written.
void Plant(const std::wstring& path, const std::string& bytes) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    test::WriteBytes(path, bytes);
}

// A missing file gives a marker instead of an empty string, so it can't be mistaken for an empty
// file and a failed comparison shows what happened.
std::string Content(const std::wstring& path) { return Exists(path) ? ReadBytes(path) : "<missing>"; }

// Widens by adding a zero byte after each character, so "A" becomes 41 00. That is right for ASCII
// only; other bytes would need a real conversion.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        // The zero is added as a single char on purpose: appended as a string literal it would
        // count as empty and add nothing.
        bytes += '\0';
    }
    return bytes;
}

// Opens the file anew for each value, so it sees what the stage left on disk and not a cached
// state. The two markers tell a file that can't be opened from a key that isn't there.
std::wstring Value(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    SettingsFile settings(file);
    if (!settings.Open(false)) return L"<unreadable>";
    return settings.ReadText(section, key, L"<none>");
}

// Global because the reporter stays installed after the fixture that set it is gone, so it must
// not point into a fixture.
std::vector<std::wstring> g_startFailures;

// Member order matters. dir comes first because the paths below it are built from it, and run
// comes last so that it is destroyed before the state and config it was made from.
struct Fixture {
    test::TempDir dir;
    WorkerState state;
    BuildConfig config;
    std::wstring mount = dir.File(L"mount");
    std::wstring log = dir.File(L"test.log");
    // Read while the members are initialised, before the constructor body opens the test log, so
    // it holds the path that was in force earlier.
    std::wstring savedLog = BuildLog::Path();

    Fixture() {
        config.programFolder = dir.File(L"prog");
        config.configFolder = config.programFolder + L"\\config";
        config.windowsFolder = dir.File(L"hostwin");
        config.winreFolder = dir.File(L"Recovery");
        config.projectType = kProjectQFWinRE;
        config.screenResolution = L"-m3";
        // There is an mbr.exe but no mbr64.exe, which the MBR test relies on for its missing file
        // case. Each file's text names its source, so a test can tell where a copy came from.
        for (const wchar_t* f : {L"mbr.exe", L"dispo.exe", L"dispo64.exe", L"winpe.bmp", L"winpe.jpg"})
            Plant(config.programFolder + L"\\" + f, "prog " + WideToUtf8(f));
        Plant(config.configFolder + L"\\startnet.cmd", "wpeinit\r\nconfig\r\n");
        // Differs from the startnet.cmd in the configuration folder, so a test can see whether the
        // image's own file was kept or replaced.
        Plant(mount + L"\\Windows\\System32\\startnet.cmd", "image startnet\r\n");
        ::CreateDirectoryW((mount + L"\\Windows\\fonts").c_str(), nullptr);
        ::CreateDirectoryW(config.winreFolder.c_str(), nullptr);
        BuildLog::Open(log, {true, false, 1});
        SetStartFailureReporter([](const std::wstring& text) { g_startFailures.push_back(text); });
    }
    // The log path is shared by the whole process. It is put back here while dir still exists, as
    // members are destroyed only after this body.
    ~Fixture() { BuildLog::SetPath(savedLog); }

    // Makes a new run for each call and drops the earlier one, so a reference from a previous call
    // is no longer valid. The run works on the fixture's config itself: options changed later take
    // effect, and what a stage switches off can be read back from config.
    BuildRun& Run(int buildType, bool image64, int major, int minor) {
        config.buildType = buildType;
        run = std::make_unique<BuildRun>(state, config);
        run->mountFolder = mount;
        run->image64 = image64;
        // The suffix picks the program file by bitness, such as dispo64.exe for a 64-bit image and
        // dispo.exe for a 32-bit one.
        run->imageSuffix = image64 ? L"64" : L"";
        run->imageVersion = VersionOf(major, minor, 9600, 0);
        // Fixed to the layout of build type 3 whatever type is passed in, so the menu paths in
        // these tests are expected under "Quillfen Imaging Suite".
        run->subpaths = ChooseSubpaths(3);
        return *run;
    }
    std::unique_ptr<BuildRun> run;

    std::wstring System32() const { return mount + L"\\Windows\\System32"; }
    std::string Log() const { return Content(log); }
};

}  // namespace

// The same image goes through the stage three times, since what matters is how it treats leftovers
// of an earlier build.
TEST(StartupStages, SetupProgramAndWinpeshl) {
    Fixture f;
    Plant(f.mount + L"\\setup.exe", "setup");
    // Made read-only below, so the check on the new text also shows that the attribute doesn't
    // stop the stage from replacing the file.
    Plant(f.System32() + L"\\winpeshl.ini", "old");
    ::SetFileAttributesW((f.System32() + L"\\winpeshl.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    Plant(f.System32() + L"\\setup.bmp", "bmp");
    // Version 6.2 takes the older row format, which is why "-m3" is expected in double quotes
    // here.
    BuildRun& run = f.Run(kBuildBootMedia, false, 6, 2);
    WriteFirstStartupFiles(run);
    EXPECT_FALSE(Exists(f.mount + L"\\setup.exe"));
    EXPECT_EQ(Content(f.mount + L"\\setup_qf_.exe"), "setup");
    // Tests the hidden bit alone; other attributes may be set as well.
    EXPECT_TRUE(::GetFileAttributesW((f.mount + L"\\setup_qf_.exe").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(Exists(f.System32() + L"\\setup.bmp"));
    EXPECT_EQ(Content(f.System32() + L"\\winpeshl.ini"),
              "[LaunchApps]\r\n%SystemDrive%\\Windows\\System32\\dispo.exe, \"-m3\"\r\n"
              "%SystemDrive%\\Windows\\System32\\qflauncher.exe\r\n");
    EXPECT_FALSE(run.warnings);

    // A second build: the earlier copy stays, the new setup.exe is left where it is.
    Plant(f.mount + L"\\setup.exe", "setup 2");
    WriteFirstStartupFiles(run);
    EXPECT_EQ(Content(f.mount + L"\\setup_qf_.exe"), "setup");
    EXPECT_EQ(Content(f.mount + L"\\setup.exe"), "setup 2");

    // Use startnet.cmd: no winpeshl.ini at all.
    f.config.useStartnetCmd = true;
    // No new run is needed for the changed option. The previous call left a winpeshl.ini behind,
    // so this shows that the file is removed and not merely left unwritten.
    WriteFirstStartupFiles(run);
    EXPECT_FALSE(Exists(f.System32() + L"\\winpeshl.ini"));
}

// Each block has its own fixture because the stage may clear mbrReset in the config, which would
// spoil the next case.
TEST(StartupStages, MbrResetTool) {
    const std::string mbrRow = "mbr.exe, 0 /reset\r\n";
    {
        // Present for a 32-bit image: copied, the row written.
        Fixture f;
        f.config.mbrReset = true;
        BuildRun& run = f.Run(kBuildBootMedia, false, 10, 0);
        WriteFirstStartupFiles(run);
        EXPECT_EQ(Content(f.System32() + L"\\mbr.exe"), "prog mbr.exe");
        EXPECT_NE(Content(f.System32() + L"\\winpeshl.ini").find(mbrRow), std::string::npos);
        EXPECT_TRUE(f.config.mbrReset);
        EXPECT_FALSE(run.warnings);
    }
    {
        // No mbr64.exe: the warning names it, no row, the flag goes off.
        Fixture f;
        f.config.mbrReset = true;
        // The 64-bit image makes the stage look for mbr64.exe, which the fixture doesn't plant.
        // The target is called mbr.exe for either bitness, so that is the name to check below.
        BuildRun& run = f.Run(kBuildBootMedia, true, 10, 0);
        WriteFirstStartupFiles(run);
        EXPECT_FALSE(Exists(f.System32() + L"\\mbr.exe"));
        EXPECT_EQ(Content(f.System32() + L"\\winpeshl.ini").find("mbr.exe"), std::string::npos);
        EXPECT_FALSE(f.config.mbrReset);
        EXPECT_TRUE(run.warnings);
        const std::string warning = "Warning: MBR reset option not applied (file not found: " +
                                    WideToUtf8(f.config.programFolder) + "\\mbr64.exe)";
        EXPECT_NE(f.Log().find(warning), std::string::npos) << f.Log();
    }
    {
        // A boot file: the tool is copied, the second warning, the Ignis row alone.
        Fixture f;
        f.config.mbrReset = true;
        BuildRun& run = f.Run(kBuildBootFile, false, 10, 0);
        WriteFirstStartupFiles(run);
        EXPECT_EQ(Content(f.System32() + L"\\mbr.exe"), "prog mbr.exe");
        EXPECT_FALSE(f.config.mbrReset);
        EXPECT_TRUE(run.warnings);
        EXPECT_NE(f.Log().find("Warning: MBR reset option not supported when creating a boot file (option disabled)"),
                  std::string::npos);
        // "not applied" occurs only in the warning about a missing file, so its absence shows that
        // just the boot file warning was given.
        EXPECT_EQ(f.Log().find("not applied"), std::string::npos);
        const std::string winpeshl = Content(f.System32() + L"\\winpeshl.ini");
        EXPECT_EQ(winpeshl.find("mbr.exe"), std::string::npos);
        // A position of 0 means the file begins with this text, so the Ignis row comes directly
        // after the section head.
        EXPECT_EQ(winpeshl.find("[LaunchApps]\r\n%SystemDrive%\\Windows\\System32\\ignis.exe, /restore"), 0u);
    }
    {
        // The CVW types: nothing copied, no warning, the flag off.
        Fixture f;
        f.config.mbrReset = true;
        BuildRun& run = f.Run(kBuildCvwBootWim, false, 10, 0);
        WriteFirstStartupFiles(run);
        EXPECT_FALSE(Exists(f.System32() + L"\\mbr.exe"));
        EXPECT_FALSE(f.config.mbrReset);
        EXPECT_FALSE(run.warnings);
    }
}

// The launcher settings are edited in place, and the file must keep the encoding it had. The same
// text is therefore run once as UTF-8 and once as UTF-16LE with identical expectations.
TEST(StartupStages, LauncherSettingsInBothEncodings) {
    // ItemCount says 3 although four items follow, and the fourth has a path that would be fixed
    // if it were read. Item 2 lies in a folder that no rule covers.
    const std::string ini =
        "[Options]\r\nMode=WinPE\r\nLog=1\r\n[Menu]\r\nItemCount=3\r\n"
        "[Menu_Item_1]\r\nName=CVW\r\nPath=%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\CorvaneW.exe\r\n"
        "[Menu_Item_2]\r\nName=Tool\r\nPath=X:\\Tools\\tool.exe\r\n"
        "[Menu_Item_3]\r\nName=Varnum\r\nPath=%programfiles%\\quillfen labs\\varnum tool suite pro\\win\\varnumw.exe\r\n"
        "[Menu_Item_4]\r\nPath=%ProgramFiles%\\Quillfen Labs\\Ostrane\\ostrane.exe\r\n";
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16LE" : "UTF-8");
        Fixture f;
        const std::wstring file = f.System32() + L"\\QFLauncher.ini";
        Plant(file, utf16 ? Utf16(ini) : ini);
        f.config.initScriptHide = true;
        f.config.mouseCursorType = 2;
        f.config.mouseCursorSize = 4;
        f.config.mouseCursorOpts = 0x01;
        BuildRun& run = f.Run(kBuildCvwWinRE, true, 10, 0);
        AdjustQFLauncherFiles(run);
        // The first two bytes are the UTF-16LE signature exactly when the file was planted with
        // one.
        EXPECT_EQ(Content(file).substr(0, 2) == "\xFF\xFE", utf16);
        EXPECT_EQ(Value(file, L"Options", L"InitScriptHide"), L"1");
        // RunScriptHide was never set in the config, yet the key is written as 0, so the file
        // states the option either way.
        EXPECT_EQ(Value(file, L"Options", L"RunScriptHide"), L"0");
        EXPECT_EQ(Value(file, L"Options", L"MouseCursorType"), L"2");
        EXPECT_EQ(Value(file, L"Options", L"MouseCursorSize"), L"4");
        EXPECT_EQ(Value(file, L"Options", L"MouseCursorOpts"), L"1");
        EXPECT_EQ(Value(file, L"Options", L"Mode"), L"WinRE");  // build type 5
        EXPECT_EQ(Value(file, L"Options", L"Log"), L"1");
        EXPECT_EQ(Value(file, L"Menu_Item_1", L"Path"), L"%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe");
        EXPECT_EQ(Value(file, L"Menu_Item_2", L"Path"), L"X:\\Tools\\tool.exe");
        const std::wstring varnum = L"%ProgramFiles%\\Quillfen Imaging Suite\\Varnum Tool Suite Pro";
        EXPECT_EQ(Value(file, L"Menu_Item_3", L"Path"), varnum + L"\\win\\varnumw.exe");
        // The planted item had only Name and Path. Path64 and WorkingDir are new keys that the
        // Varnum fix adds.
        EXPECT_EQ(Value(file, L"Menu_Item_3", L"Path64"), varnum + L"\\win\\varnumw64.exe");
        EXPECT_EQ(Value(file, L"Menu_Item_3", L"WorkingDir"), varnum + L"\\scripts");
        // Beyond ItemCount: not looked at.
        EXPECT_EQ(Value(file, L"Menu_Item_4", L"Path"), L"%ProgramFiles%\\Quillfen Labs\\Ostrane\\ostrane.exe");
        EXPECT_FALSE(Exists(f.mount + L"\\Windows\\Cursors"));  // option 0x01
    }
    {
        // Without ItemCount: the options and no fix-ups; another build type keeps Mode.
        Fixture f;
        const std::wstring file = f.System32() + L"\\QFLauncher.ini";
        // The path is one the fix-up would change if the item were counted, so the unchanged value
        // further down shows that without ItemCount no item is visited.
        Plant(file, "[Options]\r\nMode=CVW\r\n[Menu_Item_1]\r\nPath=%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\corvanew.exe\r\n");
        BuildRun& run = f.Run(kBuildBootMedia, true, 10, 0);
        AdjustQFLauncherFiles(run);
        EXPECT_EQ(Value(file, L"Options", L"Mode"), L"CVW");
        EXPECT_EQ(Value(file, L"Options", L"MouseCursorType"), L"0");
        EXPECT_EQ(Value(file, L"Menu_Item_1", L"Path"), L"%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\corvanew.exe");
    }
}

TEST(StartupStages, CursorsAndScripts) {
    Fixture f;
    // Option 0x08 lists the files of all sets, so the host folder can supply any of them. What is
    // missing from the image later was left out by choice, not for want of a source.
    for (int type = 0; type <= 4; ++type)
        for (const std::wstring& name : CursorFiles(type, 0x08))
            Plant(f.config.windowsFolder + L"\\Cursors\\" + name, "host " + WideToUtf8(name));
    f.config.mouseCursorType = 2;
    // 0x10 limits the copy to the set of type 2; without it the Aero files would come along.
    f.config.mouseCursorOpts = 0x10;
    // A UTF-16LE init script; an old run script in the image that is now switched off.
    f.config.initScript = true;
    Plant(f.config.configFolder + L"\\InitScript.cmd", Utf16("echo init\r\n"));
    Plant(f.System32() + L"\\InitScript.cmd", "old init");
    Plant(f.System32() + L"\\RunScript.cmd", "old run");
    // The configuration folder does have a run script, but its option is off. The old copy in the
    // image must go all the same, or it would still be there from an earlier build.
    Plant(f.config.configFolder + L"\\RunScript.cmd", "echo run\r\n");
    BuildRun& run = f.Run(kBuildBootMedia, true, 10, 0);
    AdjustQFLauncherFiles(run);

    // The 14 Aero (XL) files alone, each the host's.
    std::set<std::wstring> copied;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((f.mount + L"\\Windows\\Cursors\\*").c_str(), &data);
    // Has to stop the test here, because the loop below would otherwise go on with a handle that
    // isn't valid.
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        // Skips the "." and ".." entries, which would raise the count above 14.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) copied.insert(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    EXPECT_EQ(copied.size(), 14u);
    for (const wchar_t* name : {L"aero_arrow_xl.cur", L"beam_l.cur", L"cross_l.cur", L"aero_link_xl.cur"})
        EXPECT_TRUE(copied.count(name)) << name;
    EXPECT_FALSE(copied.count(L"aero_arrow.cur"));
    EXPECT_EQ(Content(f.mount + L"\\Windows\\Cursors\\beam_l.cur"), "host beam_l.cur");

    // The script is converted to plain bytes at its source as well as in the image, so the user's
    // own file changes too.
    EXPECT_EQ(Content(f.config.configFolder + L"\\InitScript.cmd"), "echo init\r\n");
    EXPECT_EQ(Content(f.System32() + L"\\InitScript.cmd"), "echo init\r\n");
    EXPECT_FALSE(Exists(f.System32() + L"\\RunScript.cmd"));
}

// The image's bitness decides which dispo file and which console tools are taken, so the whole
// stage runs once for each.
TEST(StartupStages, FinishingFiles) {
    const HostInfo& host = Host();
    for (bool image64 : {true, false}) {
        SCOPED_TRACE(image64 ? "64-bit image" : "32-bit image");
        Fixture f;
        // Both folders get the same tool names, but the text starts with the folder, for example
        // "SysWow64 timeout.exe", so the copy shows which one was used.
        for (const wchar_t* folder : {L"System32", L"SysWow64"})
            for (const wchar_t* tool : {L"choice.exe", L"timeout.exe"})
                Plant(f.config.windowsFolder + L"\\" + folder + L"\\" + tool,
                      WideToUtf8(folder) + " " + WideToUtf8(tool));
        for (const std::wstring& font : LanguageFontFiles(0x07))
            Plant(f.config.windowsFolder + L"\\fonts\\" + font, "host " + WideToUtf8(font));
        // This font is in the image already and also on the host. The copy must not overwrite it,
        // which the different text makes visible.
        Plant(f.mount + L"\\Windows\\fonts\\malgun.ttf", "image malgun.ttf");
        // A 3,000-character line and no final line end.
        const std::string config = "wpeinit\r\n" + std::string(3000, 'y') + "\r\nlast";
        Plant(f.config.configFolder + L"\\startnet.cmd", config);
        f.config.mbrReset = true;
        // The host offers all seven fonts, but only the Korean and Chinese groups are asked for,
        // so msgothic.ttc has to stay out.
        f.config.languageFontsOpts = kFontsKorean | kFontsChinese;
        BuildRun& run = f.Run(kBuildBootMedia, image64, 10, 0);
        WriteSecondStartupFiles(run);

        EXPECT_EQ(Content(f.System32() + L"\\startnet.cmd"), "mbr 0 /reset\r\n" + config);
        EXPECT_FALSE(Exists(f.System32() + L"\\startnet.cmd2"));
        EXPECT_EQ(Content(f.System32() + L"\\dispo.exe"), image64 ? "prog dispo64.exe" : "prog dispo.exe");
        EXPECT_EQ(Content(f.mount + L"\\Windows\\fonts\\malgun.ttf"), "image malgun.ttf");
        EXPECT_EQ(Content(f.mount + L"\\Windows\\fonts\\simsun.ttc"), "host simsun.ttc");
        EXPECT_FALSE(Exists(f.mount + L"\\Windows\\fonts\\msgothic.ttc"));
        // The host's bitness is that of the machine running the test, so the expectation is worked
        // out by the same rule as in the stage. With a 32-bit image, a 64-bit host gives "SysWow64
        // timeout.exe"; a 32-bit host with a 64-bit image gives no file.
        const ConsoleToolSource source = ChooseConsoleToolSource(host.Is64BitWindows(), image64);
        EXPECT_EQ(Content(f.System32() + L"\\timeout.exe"),
                  source.folder.empty() ? "<missing>" : WideToUtf8(source.folder) + " timeout.exe");
    }
    {
        // Build type 5 keeps the image's startnet.cmd; a WinPE build gets no console tools.
        Fixture f;
        f.config.projectType = kProjectQFWinPE;
        // Both possible source folders get the tool, so its absence afterwards comes from the
        // project type and not from a missing source.
        Plant(f.config.windowsFolder + L"\\System32\\choice.exe", "choice");
        Plant(f.config.windowsFolder + L"\\SysWow64\\choice.exe", "choice");
        BuildRun& run = f.Run(kBuildCvwWinRE, true, 10, 0);
        WriteSecondStartupFiles(run);
        EXPECT_EQ(Content(f.System32() + L"\\startnet.cmd"), "image startnet\r\n");
        EXPECT_FALSE(Exists(f.System32() + L"\\choice.exe"));
    }
    {
        // A boot file: the Ignis line first, even when MBR reset is off.
        Fixture f;
        BuildRun& run = f.Run(kBuildBootFile, false, 10, 0);
        WriteSecondStartupFiles(run);
        EXPECT_EQ(Content(f.System32() + L"\\startnet.cmd"), "ignis /restore /noui /notifyos\r\nwpeinit\r\nconfig\r\n");
    }
}

TEST(StartupStages, WallpaperAndShutdown) {
    for (bool winPE : {false, true}) {
        Fixture f;
        f.config.projectType = winPE ? kProjectQFWinPE : kProjectQFWinRE;
        // The file to replace is named after the project type, but the picture comes from
        // winpe.jpg of the program folder in both cases. The target is made read-only to show that
        // it is replaced even so.
        const std::wstring jpg = f.System32() + (winPE ? L"\\winpe.jpg" : L"\\winre.jpg");
        Plant(jpg, "image wallpaper");
        ::SetFileAttributesW(jpg.c_str(), FILE_ATTRIBUTE_READONLY);
        g_startFailures.clear();
        BuildRun& run = f.Run(kBuildBootMedia, true, 10, 0);
        WriteWallpaperAndShutdown(run);
        EXPECT_EQ(Content(jpg), "prog winpe.jpg") << winPE;
        EXPECT_EQ(Content(f.System32() + L"\\winpe.bmp"), "prog winpe.bmp");
        // Compared as a whole, so the CR LF line ends count as well.
        EXPECT_EQ(Content(f.System32() + L"\\shutdown.cmd"), "@echo off\r\nwpeutil shutdown\r\n");
        EXPECT_FALSE(run.warnings);
    }
}

TEST(StartupStages, RecoveryOverride) {
    const HostInfo& host = Host();
    // The rule looks at the Windows the test runs on. On 6.1 this is false and no case applies, so
    // the table takes its expectation from here instead of a fixed true.
    const bool windows8 = RecoveryOverrideWanted(0, host.major, host.minor);
    const std::string launcher = "[Options]\r\nMode=WinPE\r\n";
    struct Case {
        const char* name;
        int buildType;
        const char* customization;  // nullptr: no ReCustomization.xml
        bool applies;
    };
    // With no customization file the override may go ahead; an existing one must name our program.
    // The last row has no such file either and fails on the build type alone.
    const Case cases[] = {
        {"no customization file", kBuildModifyWinRE, nullptr, windows8},
        {"ours, lower case", kBuildModifyWinRE, "<?xml version=\"1.0\"?>\r\n<Name>quillfen corvane</Name>\r\n", windows8},
        {"another vendor's", kBuildModifyWinRE, "<?xml version=\"1.0\"?>\r\n<Name>Other Backup</Name>\r\n", false},
        {"boot media", kBuildBootMedia, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::wstring file = f.System32() + L"\\QFLauncher.ini";
        Plant(file, Utf16(launcher));
        if (c.customization) Plant(f.config.winreFolder + L"\\ReCustomization.xml", c.customization);
        BuildRun& run = f.Run(c.buildType, true, 10, 0);
        WriteRecoveryOverride(run);
        EXPECT_EQ(run.applyCustomization, c.applies);
        const std::string bytes = Content(file);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // still UTF-16LE
        // The override goes into a section of its own, and Mode under [Options] keeps its old
        // value in every case.
        EXPECT_EQ(Value(file, L"ForceOptions", L"Mode"), c.applies ? L"WinRE" : L"<none>");
        EXPECT_EQ(Value(file, L"Options", L"Mode"), L"WinPE");
        if (!c.applies) {
            // When the override doesn't apply, the file must be the same byte for byte, not just
            // hold the same values.
            EXPECT_EQ(bytes, Utf16(launcher));
        }
    }
}

TEST(StartupStages, BuildScript) {
    {
        Fixture f;
        // The option is on but no script was planted, which ends in a warning that gives the full
        // path looked for.
        f.config.buildScript = true;
        BuildRun& run = f.Run(kBuildBootMedia, true, 10, 0);
        RunBuildScript(run);
        EXPECT_TRUE(run.warnings);
        EXPECT_NE(f.Log().find("Warning: Build script not found (" + WideToUtf8(f.config.configFolder) +
                               "\\BuildScript.cmd)"),
                  std::string::npos)
            << f.Log();
    }
    {
        // Hidden with its log: the output under the title, the variables left set.
        Fixture f;
        f.config.buildScript = f.config.buildScriptHide = f.config.buildScriptLog = true;
        f.config.softwareHiveKey = L"TEST_SOFTWARE";
        f.config.architecture = kArchX86;
        // Planted as UTF-16LE so that the run has to convert it first. The dot after x64 makes an
        // empty value visible: a 32-bit image leaves that variable unset and the line ends in
        // "x64=.". The script ends with code 3, which must not raise a warning.
        Plant(f.config.configFolder + L"\\BuildScript.cmd",
              Utf16("@echo off\r\necho mode=%QFWinPE_Mode% type=%QFWinPE_BuildType% arch=%QFWinPE_Arch% "
                    "x64=%QFWinPE_x64%.\r\necho soft=%QFWinPE_Reg_SOFTWARE%\r\n"
                    "echo made> \"%QFWinPE_MountPath%\\script.txt\"\r\nexit /b 3\r\n"));
        BuildRun& run = f.Run(kBuildBootFile, false, 10, 0);
        RunBuildScript(run);
        EXPECT_FALSE(run.warnings);
        const std::string log = f.Log();
        // The searches below start at the title, so the script's output has to come after it in
        // the log.
        const size_t title = log.find("Running Build script (BuildScript.cmd)");
        ASSERT_NE(title, std::string::npos) << log;
        EXPECT_NE(log.find("mode=QFWinRE type=3 arch=x86 x64=.", title), std::string::npos) << log;
        EXPECT_NE(log.find("soft=TEST_SOFTWARE", title), std::string::npos) << log;
        EXPECT_EQ(Content(f.mount + L"\\script.txt"), "made\r\n");
        // Converted in place to UTF-8 without signature.
        EXPECT_EQ(Content(f.config.configFolder + L"\\BuildScript.cmd").substr(0, 9), "@echo off");
        // The variables are set in this process and inherited by the script, so they can be read
        // back after it has ended. The buffer starts empty, so an unset variable fails the
        // comparison.
        wchar_t value[MAX_PATH] = L"";
        ::GetEnvironmentVariableW(L"QFWinPE_MountPath", value, MAX_PATH);
        EXPECT_EQ(std::wstring(value), f.mount);
    }
}
