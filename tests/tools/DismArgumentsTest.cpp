#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "tools/DismArguments.h"

using namespace qf;
using qf::test::FixtureLines;

TEST(DismArguments, ExactFormats) {
    const std::wstring wim = L"C:\\QFWinPE\\build\\winre.wim", mount = L"C:\\QFWinPE\\mount";
    struct Case {
        DismArgs args;
        const wchar_t* expected;
    } cases[] = {
        {MountArguments(wim, mount, false),
         L"/Mount-Wim /WimFile:\"C:\\QFWinPE\\build\\winre.wim\" /index:1 /MountDir:\"C:\\QFWinPE\\mount\""},
        {MountArguments(wim, mount, true),
         L"/Mount-Wim /WimFile:\"C:\\QFWinPE\\build\\winre.wim\" /index:1 /MountDir:\"C:\\QFWinPE\\mount\" /readonly"},
        {CommitArguments(mount), L"/Commit-Wim /MountDir:\"C:\\QFWinPE\\mount\""},
        {UnmountArguments(mount), L"/Unmount-Wim /MountDir:\"C:\\QFWinPE\\mount\" /discard"},
        {AddPackageArguments(L"C:\\k\\WinPE-WMI.cab", mount),
         L"/add-package /packagepath:\"C:\\k\\WinPE-WMI.cab\" /image:\"C:\\QFWinPE\\mount\""},
        {AddDriverArguments(L"C:\\drv", mount, false),
         L"/Add-Driver /driver:\"C:\\drv\" /image:\"C:\\QFWinPE\\mount\" /recurse"},
        {AddDriverArguments(L"C:\\drv", mount, true),
         L"/Add-Driver /driver:\"C:\\drv\" /image:\"C:\\QFWinPE\\mount\" /recurse /ForceUnsigned"},
        {SetAllIntlArguments(L"de-DE", mount), L"/set-allintl:de-DE /image:\"C:\\QFWinPE\\mount\""},
        {SetInputLocaleArguments(L"0407:00000407", mount),
         L"/set-inputlocale:0407:00000407 /image:\"C:\\QFWinPE\\mount\""},
        {SetTimeZoneArguments(L"W. Europe Standard Time", mount),
         L"/Set-TimeZone:\"W. Europe Standard Time\" /image:\"C:\\QFWinPE\\mount\""},
        {ExportArguments(L"D:\\sources\\install.wim", 3, L"C:\\x\\winre.wim"),
         L"/Export-Image /SourceImageFile:\"D:\\sources\\install.wim\" /SourceIndex:3 "
         L"/DestinationImageFile:\"C:\\x\\winre.wim\" /Compress:max /CheckIntegrity"},
        {WimInfoArguments(wim), L"/English /Get-WimInfo /WimFile:\"C:\\QFWinPE\\build\\winre.wim\""},
        {OptimizeExportArguments(L"C:\\b\\boot__tempopt.wim", L"C:\\b\\boot.wim"),
         L"/Export-Image /SourceImageFile:\"C:\\b\\boot__tempopt.wim\" /SourceIndex:1 "
         L"/DestinationImageFile:\"C:\\b\\boot.wim\""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.args) << testing::PrintToString(std::wstring(c.expected));
        EXPECT_EQ(*c.args, c.expected);
    }
    EXPECT_STREQ(kMountedInfoArguments, L"/get-mountedwiminfo");
    EXPECT_STREQ(kCleanupArguments, L"/cleanup-wim");
}

TEST(DismArguments, ValuesThatWouldChangeTheCommandAreRefused) {
    const std::wstring mount = L"C:\\m";
    const std::wstring quoted = L"C:\\a\" /Apply-Unattend:\"x";
    DismArgs refused[] = {
        MountArguments(quoted, mount, false),
        MountArguments(L"C:\\a.wim", quoted, false),
        CommitArguments(quoted),
        UnmountArguments(quoted),
        AddPackageArguments(quoted, mount),
        AddPackageArguments(L"C:\\p.cab", quoted),
        AddDriverArguments(quoted, mount, true),
        SetTimeZoneArguments(L"UTC\"", mount),
        ExportArguments(quoted, 1, L"C:\\d.wim"),
        ExportArguments(L"C:\\s.wim", 1, quoted),
        WimInfoArguments(quoted),
        OptimizeExportArguments(L"C:\\t.wim", quoted),
        // Locales go bare: a blank would start another argument.
        SetAllIntlArguments(L"de-DE /Remove-Package", mount),
        SetAllIntlArguments(L"de\"DE", mount),
        SetAllIntlArguments(L"de-DE\t", mount),
        SetInputLocaleArguments(L"0407:00000407 x", mount),
        SetInputLocaleArguments(L"0407\"", mount),
        SetAllIntlArguments(L"de-DE", quoted),
    };
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(refused[i]) << "case " << i;
}

// U+0000 (a zero-filled or damaged settings file) would end the command line
// there: an export would run without /Compress and /CheckIntegrity.
TEST(DismArguments, ValuesHoldingUPlus0000AreRefused) {
    using namespace std::string_literals;
    const std::wstring nul = L"C:\\a\0b"s, mount = L"C:\\m";
    DismArgs refused[] = {
        MountArguments(nul, mount, false),
        MountArguments(L"C:\\a.wim", nul, true),
        CommitArguments(nul),
        UnmountArguments(nul),
        AddPackageArguments(nul, mount),
        AddDriverArguments(L"C:\\drv", nul, false),
        SetAllIntlArguments(L"de-DE\0"s, mount),
        SetInputLocaleArguments(L"\0"s, mount),
        SetTimeZoneArguments(L"UTC\0x"s, mount),
        ExportArguments(nul, 1, L"C:\\d.wim"),
        ExportArguments(L"C:\\s.wim", 1, L"\0"s),
        WimInfoArguments(nul),
        OptimizeExportArguments(nul, L"C:\\b.wim"),
    };
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(refused[i]) << "case " << i;
    EXPECT_FALSE(QuotedValue(L"\0"s));
    EXPECT_FALSE(BareValue(L"de\0"s));
    EXPECT_FALSE(DismCommandLine(L"C:\\W\0"s, L"/cleanup-wim", L"", 2));
    EXPECT_FALSE(DismCommandLine(L"C:\\W", L"/cleanup-wim", L"C:\\l\0og"s, 2));
    EXPECT_FALSE(DismCommandLine(L"C:\\W", L"/Get-WimInfo /WimFile:\"a\0\""s, L"", 2));
    EXPECT_TRUE(DismCommandLine(L"C:\\W", L"/cleanup-wim", L"C:\\log", 2));
}

TEST(DismArguments, ATrailingBackslashDoesNotEscapeTheClosingQuote) {
    EXPECT_EQ(QuotedValue(L"D:\\"), L"\"D:\\\\\"");
    EXPECT_EQ(QuotedValue(L"C:\\drv\\\\"), L"\"C:\\drv\\\\\\\\\"");
    EXPECT_EQ(QuotedValue(L"C:\\a\\b"), L"\"C:\\a\\b\"");
    EXPECT_EQ(*AddDriverArguments(L"E:\\", L"C:\\m", false), L"/Add-Driver /driver:\"E:\\\\\" /image:\"C:\\m\" /recurse");
}

TEST(DismArguments, CommandLineWithLogOptions) {
    struct Case {
        const wchar_t* log;
        int level;
        const wchar_t* expected;
    } cases[] = {
        {L"", 2, L"\"C:\\Windows\\System32\\dism.exe\" /cleanup-wim"},
        {L"", 0, L"\"C:\\Windows\\System32\\dism.exe\" /cleanup-wim /loglevel:1"},
        {L"", 1, L"\"C:\\Windows\\System32\\dism.exe\" /cleanup-wim /loglevel:2"},
        {L"C:\\QFWinPE\\DISM.log", 2, L"\"C:\\Windows\\System32\\dism.exe\" /cleanup-wim /logpath:\"C:\\QFWinPE\\DISM.log\""},
        {L"C:\\QF\\DISM.log", 0,
         L"\"C:\\Windows\\System32\\dism.exe\" /cleanup-wim /logpath:\"C:\\QF\\DISM.log\" /loglevel:1"},
    };
    for (const Case& c : cases) {
        std::optional<std::wstring> line = DismCommandLine(L"C:\\Windows\\System32", L"/cleanup-wim", c.log, c.level);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.expected);
    }
    EXPECT_FALSE(DismCommandLine(L"C:\\a\"b", L"/cleanup-wim", L"", 2));
    EXPECT_FALSE(DismCommandLine(L"C:\\W", L"/cleanup-wim", L"C:\\l\"og", 2));
}

TEST(DismArguments, OptimizeTemporaryName) {
    struct Case {
        const wchar_t* path;
        const wchar_t* temp;
    } cases[] = {
        {L"C:\\QFWinPE\\build\\boot.wim", L"C:\\QFWinPE\\build\\boot__tempopt.wim"},
        {L"C:\\b.d\\boot", L"C:\\b.d\\__tempopt.wim"},   // a dot in the folder only
        {L"C:\\b\\my.boot.wim", L"C:\\b\\my.boot__tempopt.wim"},
        {L"boot", L"boot__tempopt.wim"},
        {L"boot.wim", L"boot__tempopt.wim"},
    };
    for (const Case& c : cases) EXPECT_EQ(OptimizeTempName(c.path), c.temp);
}

TEST(DismArguments, ImageCountOfWimInfoOutput) {
    EXPECT_EQ(CountImageIndexLines(FixtureLines("wim/getwiminfo-winre10.txt")), 1);
    EXPECT_EQ(CountImageIndexLines(FixtureLines("dism/getwiminfo-two-images.txt")), 2);
    EXPECT_EQ(CountImageIndexLines(FixtureLines("wim/getwiminfo-error.txt")), 0);
    EXPECT_EQ(CountImageIndexLines({L"index:1", L"Details for image : C:\\INDEX\\a.wim"}), 1);
}

TEST(DismArguments, MountedInfoIsSearchedCaseSensitively) {
    std::vector<std::wstring> lines = FixtureLines("dism/get-mountedwiminfo.txt");
    EXPECT_TRUE(AnyLineContains(lines, L"C:\\QFWinPE\\mount"));
    EXPECT_FALSE(AnyLineContains(lines, L"c:\\qfwinpe\\mount"));
    EXPECT_FALSE(AnyLineContains(FixtureLines("dism/get-mountedwiminfo-none.txt"), L"C:\\QFWinPE\\mount"));
}
