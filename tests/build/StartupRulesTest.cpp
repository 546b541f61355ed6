// The start-up configuration's decisions: winpeshl.ini, the startnet.cmd
// prefix, the MBR reset outcome, the launcher menu fix-ups, cursor and font
// selection, console tool and keyboard sources, the recovery override.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/StartupRules.h"

using namespace qf;

namespace {

// Order and duplicates are kept: the cursor expectations compare whole vectors, so the same names
// in another order would fail.
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

// Expected text is built row by row: the section head, at most one of the mbr and ignis rows, the
// dispo row, then the launcher, which ends the list. An empty resolution becomes "-m3", any other
// is passed on as given.
TEST(StartupRules, WinpeshlRowsByImageVersionAndBuild) {
    const std::wstring head = L"[LaunchApps]\n";
    const std::wstring sys = L"%SystemDrive%\\Windows\\System32\\";
    const std::wstring launcher = sys + L"qflauncher.exe\n";
    struct Case {
        int major, minor, buildType;
        bool mbr;
        std::wstring resolution;
        std::wstring expected;
    };
    const Case cases[] = {
        // 6.2 and older: arguments in double quotes.
        {6, 2, 2, false, L"", head + sys + L"dispo.exe, \"-m3\"\n" + launcher},
        {6, 1, 2, true, L"-r1024x768", head + sys + L"mbr.exe, \"0 /reset\"\n" + sys + L"dispo.exe, \"-r1024x768\"\n" + launcher},
        {6, 2, 3, true, L"", head + sys + L"ignis.exe, \"/restore /noui /notifyos\"\n" + sys + L"dispo.exe, \"-m3\"\n" + launcher},
        // 6.3 itself and later: plain.
        {6, 3, 2, false, L"", head + sys + L"dispo.exe, -m3\n" + launcher},
        {6, 3, 2, true, L"-m1", head + sys + L"mbr.exe, 0 /reset\n" + sys + L"dispo.exe, -m1\n" + launcher},
        {10, 0, 3, false, L"", head + sys + L"ignis.exe, /restore /noui /notifyos\n" + sys + L"dispo.exe, -m3\n" + launcher},
        // A boot file takes the Ignis row even with MBR reset still on.
        {10, 0, 3, true, L"-m2", head + sys + L"ignis.exe, /restore /noui /notifyos\n" + sys + L"dispo.exe, -m2\n" + launcher},
        {10, 0, 2, true, L"", head + sys + L"mbr.exe, 0 /reset\n" + sys + L"dispo.exe, -m3\n" + launcher},
    };
    for (const Case& c : cases) {
        // The table starts with the version, but the call takes the build type and the MBR flag
        // first. The expected rows end in a bare \n because this function returns the text before
        // it is written out.
        EXPECT_EQ(WinpeshlText(c.buildType, c.mbr, c.major, c.minor, c.resolution), c.expected)
            << c.major << "." << c.minor << " type " << c.buildType << " mbr " << c.mbr;
    }
    // The text writer turns the line ends into CR LF and "%%" of the table into "%".
    EXPECT_EQ(WinpeshlText(2, false, 10, 0, L"").find(L"%%"), std::wstring::npos);
}

// Two decisions are tested together: whether the tool is copied at all, which depends on the build
// type alone, and what then happens to the user's option.
TEST(StartupRules, MbrResetOutcome) {
    struct Case {
        int buildType;
        bool flag, toolInImage;
        // copies is the attempt, not its success. With type 2, the flag on and no tool in the
        // image it is still true, while flagAfter is false and warnNotFound is true.
        bool copies, flagAfter, warnNotFound, warnBootFile;
    };
    const Case cases[] = {
        {4, true, true, false, false, false, false},  // never for the CVW types
        {5, true, false, false, false, false, false},
        {2, true, true, true, true, false, false},
        {2, false, true, true, false, false, false},  // copied anyway, flag stays off
        {2, true, false, true, false, true, false},   // the source was missing
        {2, false, false, true, false, false, false}, // missing but not asked for: no warning
        {3, true, true, true, false, false, true},    // a boot file: the tool stays, the flag goes
        {3, true, false, true, false, true, false},   // only the first warning
        {0, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.buildType << " flag " << c.flag << " tool " << c.toolInImage);
        EXPECT_EQ(CopiesMbrTool(c.buildType), c.copies);
        // The third argument says whether the tool is in the image after the copy step, so the
        // decision has to come after the copy. A missing tool is judged before the boot file rule,
        // hence at most one warning in each row.
        const MbrOutcome out = DecideMbrReset(c.buildType, c.flag, c.toolInImage);
        EXPECT_EQ(out.mbrReset, c.flagAfter);
        EXPECT_EQ(out.warnNotFound, c.warnNotFound);
        EXPECT_EQ(out.warnBootFile, c.warnBootFile);
    }
}

// The prefix line is chosen first and then put in front of the file's bytes. The second step works
// on bytes, not decoded text, so content in an unknown code page survives.
TEST(StartupRules, StartnetPrefixKeepsTheRestByteForByte) {
    // For a boot file the flag makes no difference: the Ignis line comes out with it off and on.
    // For type 2 the flag decides between the mbr line and an empty prefix.
    EXPECT_EQ(StartnetPrefixLine(3, false), L"ignis /restore /noui /notifyos\n");
    EXPECT_EQ(StartnetPrefixLine(3, true), L"ignis /restore /noui /notifyos\n");
    EXPECT_EQ(StartnetPrefixLine(2, true), L"mbr 0 /reset\n");
    EXPECT_EQ(StartnetPrefixLine(2, false), L"");

    // A 3,000-character line, a lone LF, bytes that are not UTF-8 and no final line end.
    const std::string rest = "wpeinit\r\n" + std::string(3000, 'x') + "\r\necho \xE4\xFF\nlast";
    // Only the \n of the prefix is turned into CR LF. The lone LF inside the rest stays as it is,
    // and no line end is added after "last".
    EXPECT_EQ(PrefixedStartnetBytes(L"mbr 0 /reset\n", rest), "mbr 0 /reset\r\n" + rest);
    // A signature would land inside the first command.
    EXPECT_EQ(PrefixedStartnetBytes(L"mbr 0 /reset\n", "\xEF\xBB\xBFwpeinit\r\n"), "mbr 0 /reset\r\nwpeinit\r\n");
    // An empty file gives the prefix line alone, with no blank line after it.
    EXPECT_EQ(PrefixedStartnetBytes(L"mbr 0 /reset\n", ""), "mbr 0 /reset\r\n");
}

// Build types 3 and 2 give opposite folder layouts, so what is the current folder in one is the
// folder to replace in the other. Both directions are tested with the same rules.
TEST(StartupRules, MenuPathFixups) {
    const MenuFixupTexts bundle = MakeMenuFixupTexts(ChooseSubpaths(3));
    // otherLower is the folder to look for, held in lower case so that a lower-cased menu path can
    // be compared with it. current is the replacement and keeps its spelling, as it ends up in the
    // menu.
    EXPECT_EQ(bundle.corvane.otherLower, L"%programfiles%\\quillfen labs\\corvane\\v2");
    EXPECT_EQ(bundle.corvane.current, L"%ProgramFiles%\\Quillfen Imaging Suite");
    const MenuFixupTexts standard = MakeMenuFixupTexts(ChooseSubpaths(2));
    EXPECT_EQ(standard.ostrane.otherLower, L"%programfiles%\\quillfen imaging suite\\ostrane");
    EXPECT_EQ(standard.ostrane.current, L"%ProgramFiles%\\Quillfen Labs\\Ostrane");

    struct Case {
        const MenuFixupTexts* texts;
        std::wstring path;
        std::wstring fixed;  // empty: unchanged
        bool varnum;
    };
    // A match needs both the folder and a program that belongs to it. The result uses the rule's
    // own lower-case program name, so CorvaneW.EXE comes out as corvanew.exe, and Brindle.exe as
    // brindle.exe.
    const Case cases[] = {
        {&bundle, L"%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\corvanew.exe",
         L"%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe", false},
        {&bundle, L"%PROGRAMFILES%\\QUILLFEN LABS\\CORVANE\\V2\\CorvaneW.EXE",  // any case
         L"%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe", false},
        {&standard, L"%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe",
         L"%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\corvanew.exe", false},
        {&bundle, L"%ProgramFiles%\\Quillfen Labs\\Ostrane\\ostrane.exe",
         L"%ProgramFiles%\\Quillfen Imaging Suite\\Ostrane\\ostrane.exe", false},
        {&standard, L"%ProgramFiles%\\quillfen imaging suite\\ostrane\\Brindle.exe",
         L"%ProgramFiles%\\Quillfen Labs\\Ostrane\\brindle.exe", false},
        {&bundle, L"%ProgramFiles%\\Quillfen Labs\\Varnum Tool Suite Pro\\win\\varnumw.exe",
         L"%ProgramFiles%\\Quillfen Imaging Suite\\Varnum Tool Suite Pro\\win\\varnumw.exe", true},
        // Already current, another folder, or the program of another rule's folder: untouched.
        {&bundle, L"%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe", L"", false},
        {&bundle, L"X:\\Tools\\corvanew.exe", L"", false},
        {&bundle, L"%ProgramFiles%\\Quillfen Labs\\Corvane\\V2\\ostrane.exe", L"", false},
        {&bundle, L"%ProgramFiles%\\Quillfen Labs\\Ostrane\\notepad.exe", L"", false},
        {&bundle, L"", L"", false},
    };
    for (const Case& c : cases) {
        const MenuItemFix fix = FixMenuItemPath(c.path, *c.texts);
        EXPECT_EQ(fix.changed, !c.fixed.empty()) << c.path;
        // When nothing matches, path comes back empty and is not a copy of the input, so changed
        // has to be looked at before path is used.
        EXPECT_EQ(fix.path, c.fixed) << c.path;
        EXPECT_EQ(fix.varnum, c.varnum) << c.path;
    }
    // A Varnum item needs three values from one path: the 32-bit program, the 64-bit one with "64"
    // before the extension, and a working folder "scripts" that lies beside "win" and not under
    // it.
    const MenuItemFix varnum =
        FixMenuItemPath(L"%ProgramFiles%\\Quillfen Labs\\Varnum Tool Suite Pro\\win\\varnumw.exe", bundle);
    EXPECT_EQ(varnum.path64, L"%ProgramFiles%\\Quillfen Imaging Suite\\Varnum Tool Suite Pro\\win\\varnumw64.exe");
    EXPECT_EQ(varnum.workingDir, L"%ProgramFiles%\\Quillfen Imaging Suite\\Varnum Tool Suite Pro\\scripts");
}

// Option 0x10 limits the result to the set of the chosen type, which lets the single sets be taken
// apart here and then used to build the expectations for the other options.
TEST(StartupRules, CursorSets) {
    const std::vector<std::wstring> aero = CursorFiles(1, 0x10);
    ASSERT_EQ(aero.size(), 12u);
    const std::vector<std::wstring> xl = CursorFiles(2, 0x10);
    ASSERT_EQ(xl.size(), 14u);
    EXPECT_EQ(xl.front(), L"aero_arrow_xl.cur");
    const std::vector<std::wstring> black = Join({CursorFiles(3, 0)});
    // The size must be certain before the next line steps 12 entries into the vector. 26 is the 12
    // Aero files followed by 14 of the black set.
    ASSERT_EQ(black.size(), 26u);  // the Aero set comes with it
    const std::vector<std::wstring> blackOnly(black.begin() + 12, black.end());
    EXPECT_EQ(blackOnly.front(), L"arrow_r.cur");
    EXPECT_EQ(blackOnly.back(), L"aero_link.cur");  // shared with the Aero set
    const std::vector<std::wstring> blackL = CursorFiles(4, 0x10);
    ASSERT_EQ(blackL.size(), 14u);
    EXPECT_EQ(blackL.back(), L"aero_link_xl.cur");  // shared with Aero (XL)

    // Type 0 has no set of its own: with 0x10 nothing is left, and without it the Aero files still
    // come along.
    EXPECT_EQ(CursorFiles(0, 0x10), std::vector<std::wstring>{});
    EXPECT_EQ(CursorFiles(0, 0), aero);
    EXPECT_EQ(CursorFiles(2, 0), Join({aero, xl}));
    // 0x08 asks for every set whatever the type, and the next check shows that it wins over 0x10.
    // The list is not freed of duplicates: 12 + 14 + 14 + 14 gives 54 entries, with
    // aero_link_xl.cur in two of the sets.
    EXPECT_EQ(CursorFiles(0, 0x08), Join({aero, xl, blackOnly, blackL}));
    EXPECT_EQ(CursorFiles(2, 0x18), Join({aero, xl, blackOnly, blackL}));
    // 0x01 switches cursor files off and beats the other bits, even in 0x19, which is 0x01, 0x08
    // and 0x10 together.
    for (int opts : {0x01, 0x09, 0x11, 0x19})
        EXPECT_EQ(CursorFiles(2, opts), std::vector<std::wstring>{}) << opts;
}

// Each of the three low bits adds its own group, in bit order: 2 files for 0x01, 1 for 0x02 and 4
// for 0x04, so 0x07 gives 7. An unknown bit such as 0x08 adds nothing.
TEST(StartupRules, LanguageFonts) {
    EXPECT_EQ(LanguageFontFiles(0), std::vector<std::wstring>{});
    EXPECT_EQ(LanguageFontFiles(0x02), std::vector<std::wstring>{L"malgun.ttf"});
    EXPECT_EQ(LanguageFontFiles(0x03), (std::vector<std::wstring>{L"msgothic.ttc", L"yugothb.ttc", L"malgun.ttf"}));
    EXPECT_EQ(LanguageFontFiles(0x04),
              (std::vector<std::wstring>{L"msjh.ttc", L"msyh.ttc", L"simsun.ttc", L"mingliub.ttc"}));
    EXPECT_EQ(LanguageFontFiles(0x07).size(), 7u);
    EXPECT_EQ(LanguageFontFiles(0x08), std::vector<std::wstring>{});
}

TEST(StartupRules, ConsoleToolsAndKeyboardSources) {
    struct Tools {
        bool host64, image64;
        std::wstring folder;
        bool off;
    };
    // A 64-bit Windows keeps its 32-bit programs in SysWow64, so it can serve both kinds of image.
    // A 32-bit Windows has no 64-bit programs to offer, which the empty folder name expresses.
    // Redirection matters only on a 64-bit host, where a 32-bit process asking for System32 would
    // be given SysWow64.
    for (const Tools& t : {Tools{true, true, L"System32", true}, Tools{true, false, L"SysWow64", true},
                           Tools{false, false, L"System32", false}, Tools{false, true, L"", false}}) {
        const ConsoleToolSource s = ChooseConsoleToolSource(t.host64, t.image64);
        EXPECT_EQ(s.folder, t.folder) << t.host64 << t.image64;
        EXPECT_EQ(s.redirectionOff, t.off) << t.host64 << t.image64;
    }
    struct Keyboard {
        int hostMajor, hostMinor, imageMajor, imageMinor;
        bool match, copies;
    };
    // Copying needs all three: the same bitness, the same major and minor version, and at least
    // 6.2. The last row fails on the version floor alone, as everything else in it matches.
    const Keyboard cases[] = {
        {10, 0, 10, 0, true, true},  {6, 2, 6, 2, true, true},   {6, 3, 6, 3, true, true},
        {10, 0, 10, 0, false, false},  // another bitness
        {10, 0, 6, 3, true, false},  {6, 3, 6, 2, true, false},  // another version
        {6, 1, 6, 1, true, false},     // Windows 7
    };
    for (const Keyboard& k : cases)
        EXPECT_EQ(CopiesKeyboardFiles(k.hostMajor, k.hostMinor, k.imageMajor, k.imageMinor, k.match), k.copies)
            << k.hostMajor << "." << k.hostMinor << " " << k.imageMajor << "." << k.imageMinor << " " << k.match;
    EXPECT_EQ(KeyboardFiles().size(), 4u);
}

// Only build type 0 on version 6.2 or later wants the override. 10.0 passes although its minor
// number is below 2, so the major number has to be compared first.
TEST(StartupRules, RecoveryOverride) {
    EXPECT_FALSE(RecoveryOverrideWanted(0, 6, 1));
    EXPECT_TRUE(RecoveryOverrideWanted(0, 6, 2));
    EXPECT_TRUE(RecoveryOverrideWanted(0, 10, 0));
    for (int type : {2, 3, 4, 5}) EXPECT_FALSE(RecoveryOverrideWanted(type, 10, 0)) << type;

    // The name may stand anywhere in a line and in any case. Empty text holds no name and gives
    // false.
    EXPECT_TRUE(CustomizationNamesCorvane(L"<Recovery>\r\n  <Name>Quillfen corvane</Name>\r\n</Recovery>\r\n"));
    EXPECT_TRUE(CustomizationNamesCorvane(L"<x>CORVANE</x>"));
    EXPECT_FALSE(CustomizationNamesCorvane(L"<Recovery>\r\n  <Name>Other Vendor Backup</Name>\r\n</Recovery>\r\n"));
    EXPECT_FALSE(CustomizationNamesCorvane(L"Corv\r\nane"));  // never across lines
    EXPECT_FALSE(CustomizationNamesCorvane(L""));
}

// The quotes keep a configuration folder with spaces in one piece, and /c makes cmd.exe end with
// the script.
TEST(StartupRules, BuildScriptCommand) {
    EXPECT_EQ(BuildScriptCommandLine(L"C:\\QFWinPE\\config"), L"cmd.exe /c \"C:\\QFWinPE\\config\\BuildScript.cmd\"");
}
