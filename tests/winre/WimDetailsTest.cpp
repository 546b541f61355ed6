/*
 * Checks the record that describes a WIM file: splitting its path, reading and clearing it, the
 * texts derived from it, and the rows a details dialog shows. The text tests follow the order the
 * code depends on: information is set first, SetInformationTexts derives the basic texts, then the
 * program entries are filled in and RefineWimTexts improves type and version. Info() and Marker()
 * build the inputs by hand, so apart from the path length test no WIM is read. That test also
 * redirects the build log to a temporary file to look for its warning.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "support/TestFiles.h"
#include "winre/WimDetails.h"

namespace qf {
namespace {

// Without a usable backslash, or with nothing after the last one, both parts come back empty
// rather than one of them holding the path. The search leaves out the first character, so two
// leading backslashes split at the second and give the folder "\".
TEST(WimDetailsSplit, DividesAtTheLastBackslashAfterTheFirstCharacter) {
    struct Case {
        std::wstring path, folder, file;
    };
    const Case cases[] = {
        {L"C:\\winre.wim", L"C:", L"winre.wim"},
        {L"C:\\Recovery\\WindowsRE\\Winre.wim", L"C:\\Recovery\\WindowsRE", L"Winre.wim"},
        {L"C:\\dir\\", L"", L""},        // ends with the backslash
        {L"winre.wim", L"", L""},        // none at all
        {L"\\winre.wim", L"", L""},      // only at the first character, which is not searched
        {L"\\\\winre.wim", L"\\", L"winre.wim"},
        {L"", L"", L""},
        {L"x", L"", L""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the cases that expect empty parts prove that the function clears
        // them and does not just leave them alone.
        std::wstring folder = L"old", file = L"old";
        SplitWimPath(c.path, folder, file);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
}

TEST(WimDetailsSplit, PathsUpToTheBufferAreTakenLongerOnesRefused) {
    test::TempDir dir;
    // The log path is set for the whole process, so the test points it at its own folder and
    // replaces it again at the end.
    BuildLog::SetPath(dir.File(L"log.txt"));
    BuildLog::SetSettings(LogSettings{});
    // "C:\" has 3 characters and "\winre.wim" has 10. With 2034 letters between them the path is
    // 2047 long, the longest that is accepted.
    std::wstring folder = L"C:\\" + std::wstring(2047 - 3 - 10, L'a');
    std::wstring accepted = folder + L"\\winre.wim";  // 2047 characters
    ASSERT_EQ(accepted.size(), 2047u);
    WimDetails details;
    ReadWimDetails(kWimDetailsBootWim, details, true, false, accepted);
    EXPECT_EQ(details.fullPath, accepted);
    EXPECT_EQ(details.folder, folder);
    EXPECT_EQ(details.fileName, L"winre.wim");
    // The file need not exist: a failed attempt also changes the result from 2, the value of a
    // cleared record, so this shows that the read got past the length check.
    EXPECT_NE(details.dismResult, 2);  // DISM was tried

    // One letter more, 2035, makes the path 2048 long, the first length that is refused.
    std::wstring refused = L"C:\\" + std::wstring(2048 - 3 - 10, L'a') + L"\\winre.wim";
    // Removes what the accepted path left behind; otherwise the checks for empty texts below would
    // fail on old values.
    details.Clear();
    ReadWimDetails(kWimDetailsBootWim, details, false, false, refused);
    // A refused path still counts as read, while the three results keep their cleared values 2, 8
    // and 8. Code that needs to know whether the details are usable must therefore look at the
    // results and not at this flag.
    EXPECT_FALSE(details.notYetRead);
    EXPECT_TRUE(details.fullPath.empty());
    EXPECT_TRUE(details.fileName.empty());
    EXPECT_EQ(details.dismResult, 2);
    EXPECT_EQ(details.informationResult, 8);
    EXPECT_EQ(details.programListResult, 8);
    std::string log = test::ReadBytes(dir.File(L"log.txt"));
    EXPECT_NE(log.find("Warning: WIM path too long (2048 characters)"), std::string::npos) << log;
    BuildLog::SetPath(L"");
}

TEST(WimDetailsRecord, ClearedValues) {
    WimDetails d;
    // Changed first, so the checks show that Clear() restores these fields and not merely that a
    // new record starts out this way.
    d.fullPath = L"x";
    d.dismResult = 0;
    d.notYetRead = false;
    d.Clear();
    EXPECT_TRUE(d.notYetRead);
    EXPECT_EQ(d.dismResult, 2);
    EXPECT_EQ(d.informationResult, 8);
    EXPECT_EQ(d.programListResult, 8);
    EXPECT_FALSE(d.informationLoaded || d.programListLoaded);
    EXPECT_TRUE(d.fullPath.empty());
}

// Modes 1 to 4 have names. Values on either side, including negative ones, give an empty text and
// not an error.
TEST(WimDetailsTexts, ModeNames) {
    EXPECT_EQ(WimDetailsModeName(0, Text), L"");
    EXPECT_EQ(WimDetailsModeName(1, Text), L"BootWIM");
    EXPECT_EQ(WimDetailsModeName(2, Text), L"WinRE Search");
    EXPECT_EQ(WimDetailsModeName(3, Text), L"WinRE Source");
    EXPECT_EQ(WimDetailsModeName(4, Text), L"Installed WinRE");
    EXPECT_EQ(WimDetailsModeName(5, Text), L"");
    EXPECT_EQ(WimDetailsModeName(-1, Text), L"");
}

// The service pack build is fixed at 1 and the level keeps its default, which is why the expected
// texts say "build 1, level 0".
WimInfo Info(int major, int minor, int build, int arch, bool recovery) {
    WimInfo info;
    info.major = major;
    info.minor = minor;
    info.build = build;
    info.servicePackBuild = 1;
    info.architecture = arch;
    info.isRecoveryEnvironment = recovery;
    return info;
}

// The four numbers, the text and the present flag are independent, so a test can build an entry
// with numbers but no file, or a file without numbers. The text is not derived from the numbers
// either: 3, 0, 50, 1 is used with "3.50.1".
ImageProgramEntry Marker(int p1, int p2, int p3, int p4, const std::wstring& text, bool present, bool x64 = false) {
    ImageProgramEntry e;
    e.p1 = p1;
    e.p2 = p2;
    e.p3 = p3;
    e.p4 = p4;
    e.versionText = text;
    e.present = present;
    e.is64Bit = x64;
    return e;
}

TEST(WimDetailsTexts, InformationTexts) {
    struct Case {
        WimInfo info;
        std::wstring type, version, servicePack, arch;
    };
    // Uses service pack values other than the fixed ones of Info(), to show that both numbers
    // reach the text.
    WimInfo sp = Info(6, 1, 7601, 2, true);
    sp.servicePackBuild = 17514;
    sp.servicePackLevel = 1;
    // At this stage the type carries "[WIM]", as just the WIM information is known; refining by
    // the listing removes it. Architecture 2 reads as x64, 1 as x86 and 0 as "(unknown)".
    const Case cases[] = {
        {Info(10, 0, 19041, 2, true), L"WinRE [WIM]", L"10.0.19041", L"build 1, level 0", L"x64"},
        {Info(10, 0, 19041, 1, false), L"WinPE [WIM]", L"10.0.19041", L"build 1, level 0", L"x86"},
        {Info(10, 0, 22621, 0, true), L"WinRE [WIM]", L"10.0.22621", L"build 1, level 0", L"(unknown)"},
        {sp, L"WinRE [WIM]", L"6.1.7601", L"build 17514, level 1", L"x64"},
    };
    for (const Case& c : cases) {
        WimDetails d;
        d.information = c.info;
        SetInformationTexts(d, Text);
        EXPECT_EQ(d.typeText, c.type);
        EXPECT_EQ(d.versionText, c.version);
        EXPECT_EQ(d.servicePackText, c.servicePack);
        EXPECT_EQ(d.architectureText, c.arch);
    }
}

TEST(WimDetailsTexts, RefinedByTheListing) {
    struct Case {
        const char* name;
        WimInfo info;
        std::function<void(ImagePrograms&)> programs;
        std::wstring type, version;
        bool builder;
    };
    // A builder's entry replaces type and version. If major, minor or build differ from the WIM
    // information, that version follows in brackets: entry 10.0.19041.1 with information
    // 10.0.22621 gives "10.0.19041.1 (10.0.22621)". The "x64" in the type comes from the entry's
    // own flag and not from the WIM architecture, so the text file without a marker gives plain
    // "QFWinRE" on an x64 image. An entry counts when it is present or has numbers.
    const Case cases[] = {
        {"QFWinRE equal", Info(10, 0, 19041, 2, true),
         [](ImagePrograms& p) { p[kImageQFWinREBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", true, true); },
         L"QFWinRE x64", L"10.0.19041.1", true},
        {"QFWinRE serviced", Info(10, 0, 22621, 2, true),
         [](ImagePrograms& p) { p[kImageQFWinREBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", true, true); },
         L"QFWinRE x64", L"10.0.19041.1 (10.0.22621)", true},
        {"QFWinRE x86, minor differs", Info(10, 1, 19041, 1, true),
         [](ImagePrograms& p) { p[kImageQFWinREBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", false); },
         L"QFWinRE", L"10.0.19041.1 (10.1.19041)", true},
        {"QFWinRE text file without marker", Info(10, 0, 19041, 2, true),
         [](ImagePrograms& p) { p[kImageQFWinREBuild] = Marker(0, 0, 0, 0, L"", true); }, L"QFWinRE", L"10.0.19041",
         true},
        {"QFWinPE", Info(10, 0, 19041, 1, false),
         [](ImagePrograms& p) { p[kImageQFWinPEBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", true); },
         L"QFWinPE", L"10.0.19041.1", true},
        {"QFWinRE before QFWinPE", Info(10, 0, 19041, 2, true),
         [](ImagePrograms& p) {
             p[kImageQFWinPEBuild] = Marker(9, 0, 0, 0, L"9.0.0.0", true);
             p[kImageQFWinREBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", true, true);
         },
         L"QFWinRE x64", L"10.0.19041.1", true},
        {"plain WinRE", Info(10, 0, 19041, 2, true), [](ImagePrograms& p) { p.isRecoveryEnvironment = true; },
         L"WinRE", L"10.0.19041", false},
        {"plain WinPE", Info(10, 0, 22621, 2, false), [](ImagePrograms&) {}, L"WinPE", L"10.0.22621", false},
        {"information failed", WimInfo{}, [](ImagePrograms& p) { p.isRecoveryEnvironment = true; }, L"WinRE",
         L"0.0.0", false},
    };
    for (const Case& c : cases) {
        WimDetails d;
        d.information = c.info;
        // Must come before the refining, which keeps the version text set here when no entry
        // supplies a better one, as in the plain WinRE and WinPE cases.
        SetInformationTexts(d, Text);
        c.programs(d.programs);
        RefineWimTexts(d, Text);
        EXPECT_EQ(d.typeText, c.type) << c.name;
        EXPECT_EQ(d.versionText, c.version) << c.name;
        EXPECT_EQ(IsBuilderImage(d.programs), c.builder) << c.name;
    }
}

TEST(WimDetailsTexts, SummaryAndFailedListingLines) {
    WimDetails d;
    d.information = Info(10, 0, 19041, 2, true);
    SetInformationTexts(d, Text);
    // Checked before the entry is added, so this line rests on the WIM information alone. The
    // summary below is checked after refining and shows the entry's type and version instead.
    EXPECT_EQ(WimVersionDetailLine(d, Text), L"WIM 10.0.19041, build 1, level 0, x64");
    d.programs[kImageQFWinREBuild] = Marker(10, 0, 19041, 1, L"10.0.19041.1", true, true);
    RefineWimTexts(d, Text);
    EXPECT_EQ(WimSummaryLine(d, Text),
              L"QFWinRE x64, Architecture: x64, Version: 10.0.19041.1, Service Pack: build 1, level 0");
}

// The sign after each name tells whether the program is present: "=" if so, "-" if not. The
// numbers are written either way, so the absent Ostrane still shows 0.2.51.0. They come from p1 to
// p4 and not from the version text: Varnum has the text "5.1" but appears as 5.1.0.0.
TEST(WimDetailsTexts, ProgramStatusLine) {
    ImagePrograms p;
    p[kImageCorvane] = Marker(3, 0, 50, 1, L"3.50.1", true);
    p[kImageOstrane] = Marker(0, 2, 51, 0, L"2.51", false);
    p[kImageVarnum] = Marker(5, 1, 0, 0, L"5.1", true);
    p[kImageQFLauncher] = Marker(0, 0, 0, 0, L"", true);
    EXPECT_EQ(ProgramStatusLine(p, Text),
              L"Quillfen Program Versions: CVW=3.0.50.1;Ostrane-0.2.51.0;Brindle-0.0.0.0;Coppice-0.0.0.0;"
              L"Varnum=5.1.0.0;QFLauncher=0.0.0.0;");
}

TEST(WimDetailsTexts, ProgramVersionText) {
    struct Case {
        ImageProgramEntry entry;
        bool acceptSecond;
        std::wstring expected;
    };
    // The version text is used when p1 is nonzero, or when p2 is and the caller accepts that.
    // Otherwise the present flag chooses between "Found, unknown version" and "Not found". So 0,
    // 2, 51, 0 gives "2.51" with acceptSecond and one of the two other texts without it.
    const Case cases[] = {
        {Marker(0, 2, 51, 0, L"2.51", false), true, L"2.51"},      // Ostrane: p1 0, p2 set
        {Marker(0, 2, 51, 0, L"2.51", true), false, L"Found, unknown version"},
        {Marker(0, 2, 51, 0, L"2.51", false), false, L"Not found"},
        {Marker(3, 0, 62, 3, L"3.62.3", true), false, L"3.62.3"},
        {Marker(3, 0, 62, 3, L"3.62.3", false), false, L"3.62.3"},  // marker without the file
        {Marker(0, 0, 0, 0, L"", true), false, L"Found, unknown version"},
        {Marker(0, 0, 0, 0, L"", false), true, L"Not found"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramVersionText(c.entry, c.acceptSecond, Text), c.expected);
}

// Joins each row to one string, so a whole table can be compared at once, order included, and a
// failure prints readable rows.
std::vector<std::wstring> Flatten(const std::vector<WimDetailsRow>& rows) {
    std::vector<std::wstring> out;
    for (const WimDetailsRow& r : rows) out.push_back(r.label + L"|" + r.value);
    return out;
}

TEST(WimDetailsDialogRows, DetailRows) {
    WimDetails d;
    d.fullPath = L"C:\\CVW_BootWIM\\boot.wim";
    SplitWimPath(d.fullPath, d.folder, d.fileName);
    d.information = Info(10, 0, 19041, 2, true);
    SetInformationTexts(d, Text);
    // Adds "(CVW BootWIM)" to the Type row; the second half clears it again and expects the plain
    // type.
    d.programs.cvwBootWim = true;
    EXPECT_EQ(Flatten(WimDetailsRows(d, Text)),
              (std::vector<std::wstring>{L"File|boot.wim", L"Path|C:\\CVW_BootWIM", L"Type|WinRE [WIM] (CVW BootWIM)",
                                         L"Version|10.0.19041", L"Service Pack|build 1, level 0",
                                         L"Architecture|x64"}));
    // A path that ends in a backslash splits into two empty parts. The File row is then left out,
    // giving five rows instead of six, and the Path row shows the full path so that it is not
    // lost.
    d.fullPath = L"C:\\dir\\";
    SplitWimPath(d.fullPath, d.folder, d.fileName);
    d.programs.cvwBootWim = false;
    std::vector<std::wstring> rows = Flatten(WimDetailsRows(d, Text));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], L"Path|C:\\dir\\");
    EXPECT_EQ(rows[1], L"Type|WinRE [WIM]");
}

TEST(WimDetailsDialogRows, ProgramRowsByListResult) {
    WimDetails d;
    // Program rows are shown for result 0; the other results tested below replace the whole table
    // with a single row, even though the entries are still filled in.
    d.programListResult = 0;
    d.programs[kImageCorvane] = Marker(0, 0, 0, 0, L"", true);
    // The Ostrane row accepts a version whose p1 is 0, so 2.51 is shown although the file is not
    // marked present.
    d.programs[kImageOstrane] = Marker(0, 2, 51, 0, L"2.51", false);
    d.programs[kImageQFLauncher] = Marker(1, 27, 0, 0, L"1.27", true);
    EXPECT_EQ(Flatten(WimProgramRows(d, Text)),
              (std::vector<std::wstring>{L"Corvane|Found, unknown version", L"Ostrane|2.51", L"Brindle|Not found",
                                         L"Coppice|Not found", L"Quillfen OS Deployment Tool (Varnum)|Not found",
                                         L"QFLauncher|1.27"}));
    d.programListResult = 11;
    EXPECT_EQ(Flatten(WimProgramRows(d, Text)), (std::vector<std::wstring>{L"(unknown)|(not supported)"}));
    // These results share one row with an empty value. 8 is also what a cleared record holds, so a
    // record whose listing was not read shows as an error and not as a list of missing programs.
    for (int result : {9, 8, 2}) {
        d.programListResult = result;
        EXPECT_EQ(Flatten(WimProgramRows(d, Text)), (std::vector<std::wstring>{L"Error|"})) << result;
    }
    EXPECT_EQ(Flatten(UnknownModeRows(Text)), (std::vector<std::wstring>{L"Error|Unknown mode"}));
}

TEST(WimDetailsDialogRows, SourceByMode) {
    struct Case {
        int mode, index;
        size_t searchCount;
        bool known, fromSearch;
        std::wstring path;
    };
    // Only mode 2 uses the index, and it must be below the count: 2 of 3 is taken, 3 of 3 is not.
    // Modes 1, 3 and 4 ignore the index and give a path.
    const Case cases[] = {
        {2, -1, 3, false, false, L""},
        {2, 0, 0, false, false, L""},  // an index outside the list counts as negative
        {2, 3, 3, false, false, L""},
        {2, 2, 3, true, true, L""},
        {1, -1, 0, true, false, L"B"},
        {3, -1, 0, true, false, L"S"},
        {4, -1, 0, true, false, L"I"},
        {0, 0, 1, false, false, L""},
        {5, 0, 1, false, false, L""},
    };
    for (const Case& c : cases) {
        // The installed path comes before the source path in the arguments, while the modes run
        // the other way: 3 gives "S" and 4 gives "I". Swapping the two would still compile, and
        // the table catches it.
        WimDetailsSource s = ChooseWimDetailsSource(c.mode, c.index, c.searchCount, L"B", L"I", L"S");
        EXPECT_EQ(s.known, c.known) << c.mode << "/" << c.index;
        EXPECT_EQ(s.fromSearch, c.fromSearch) << c.mode << "/" << c.index;
        // The index has a meaning only for a row of the search list, so it is not compared in the
        // other cases.
        if (s.fromSearch) {
            EXPECT_EQ(s.searchIndex, static_cast<size_t>(c.index));
        }
        EXPECT_EQ(s.path, c.path);
    }
}

TEST(WimDetailsDialogRows, ColumnWidthsAreTruncated) {
    // 400 - 17 leaves 383, and 10 more are taken off to reach 373. The expected widths match 25
    // and 75 percent (93.25 and 279.75) and 40 and 60 percent (149.2 and 223.8) with the fraction
    // cut off. Each pair therefore adds up to 372, one less than the width, and rounding up
    // instead would fail here.
    WimDetailsColumns c = WimDetailsColumnWidths(400, 17);  // W = 373
    EXPECT_EQ(c.item, 93);
    EXPECT_EQ(c.value, 279);
    EXPECT_EQ(c.program, 149);
    EXPECT_EQ(c.version, 223);
}

}  // namespace
}  // namespace qf
