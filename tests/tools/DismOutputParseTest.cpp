#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "tools/DismOutputParse.h"
#include "tools/OutputLineSplitter.h"

using namespace qf;
using qf::test::FixtureLines;

namespace {

// The progress row and percentage the console runner would find on a
// screen: rows 0 to 9, 70 characters a row.
struct ScreenReading {
    int row = -1;
    std::optional<int> percent;
};

ScreenReading ReadScreen(const std::vector<std::wstring>& rows) {
    ScreenReading r;
    for (int i = 0; i < kProgressRowsSearched && i < static_cast<int>(rows.size()); ++i) {
        std::wstring text = rows[static_cast<size_t>(i)].substr(0, kProgressReadWidth);
        if (IsProgressRow(i, text)) {
            r.row = i;
            r.percent = ParseProgressPercent(text);
            break;
        }
    }
    return r;
}

}  // namespace

TEST(DismConsoleScreen, CapturedScreens) {
    struct Case {
        const char* fixture;
        int row;
        std::optional<int> percent;
    } cases[] = {
        {"dism/console-mount-done.txt", 5, 100},
        {"dism/console-mount-45.txt", 5, 45},      // the "=" run reaches the number
        {"dism/console-mount-10.txt", 5, 10},      // blanks between the run and the number
        {"dism/console-unmount-60.txt", 7, 60},    // the run goes on past the number
        {"dism/console-bar-row9.txt", 9, 70},
        {"dism/console-bar-row10.txt", -1, std::nullopt},  // below the rows searched
        {"dism/console-fail.txt", -1, std::nullopt},       // failed at once: no bar
        {"dism/console-bracket-row0.txt", -1, std::nullopt},  // row 0 never counts
        {"dism/console-garbled.txt", 5, std::nullopt},     // a "[" row without a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScreenReading r = ReadScreen(FixtureLines(c.fixture));
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.percent, c.percent);
    }
}

TEST(DismConsoleScreen, PercentageOfBrokenBars) {
    struct Case {
        std::wstring row;  // owned: a built row must outlive the table
        std::optional<int> percent;
    } cases[] = {
        {L"[  0.0%  ]", 0},
        {L"[=====  7.5%]", 7},
        {L"[==========================100.0%====]", 100},
        {L"[", std::nullopt},
        {L"[=======", std::nullopt},
        {L"[====  %", std::nullopt},
        {L"[==== -5.0%", std::nullopt},
        {L"[== 250.0% ==]", 100},                 // never above 100
        {L"[== 99999999999999999999 ==]", 100},   // and no overflow
        {L" [== 45.0%", std::nullopt},            // the row must begin with "["
        // The percentage is read within the first 70 characters only.
        {L"[" + std::wstring(70, L'=') + L"50.0%", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.row));
        EXPECT_EQ(ParseProgressPercent(c.row), c.percent);
    }
}

TEST(DismConsoleScreen, FinalScreenRowsLoseTrailingBlanksOnly) {
    EXPECT_EQ(TrimRowRight(L"The operation completed successfully.      "), L"The operation completed successfully.");
    EXPECT_EQ(TrimRowRight(L"   indented  "), L"   indented");
    EXPECT_EQ(TrimRowRight(L"      "), L"");
}

TEST(DismDriverLines, UsualOutputGivesTheFileNamesInLowerCase) {
    std::vector<std::wstring> names;
    for (const std::wstring& line : FixtureLines("dism/add-driver.txt")) {
        if (auto name = DriverNameFromLine(line)) names.push_back(*name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"e1g6032e.inf", L"iastorac.inf", L"nusb3hub.inf"}));
}

TEST(DismDriverLines, OddLines) {
    std::vector<std::optional<std::wstring>> found;
    for (const std::wstring& line : FixtureLines("dism/add-driver-odd.txt")) found.push_back(DriverNameFromLine(line));
    std::vector<std::optional<std::wstring>> expected = {
        L"storahci.inf",  // no folder: after the first "- "
        L"usb.inf",       // ".inf " instead of ".inf:"
        L"usb3.inf",      // a drive without a folder
        L"network.inf",   // neither a folder nor "- ": the line up to ".inf"
        std::nullopt,     // ".infx" is no .inf file
        std::nullopt,     // ".inf" at the end of the line, with nothing after it
        std::nullopt,
    };
    EXPECT_EQ(found, expected);
}

TEST(DismDriverLines, NamesAreCutAt99Characters) {
    std::wstring line = L"Installing 1 of 1 - C:\\d\\" + std::wstring(150, L'A') + L".inf: installed.";
    std::optional<std::wstring> name = DriverNameFromLine(line);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, std::wstring(99, L'a'));
}

TEST(OutputLines, LineFeedsEndLinesAndTheUnfinishedTailIsKept) {
    struct Case {
        const char* name;
        unsigned codePage;
        std::vector<std::string> chunks;
        std::vector<std::wstring> lines;
        std::wstring pending;
    } cases[] = {
        {"lf", 437, {"one\ntwo\n\nfour\nlast"}, {L"one", L"two", L"", L"four"}, L"last"},
        {"crlf", 437, {"one\r\ntwo\r\n\r\nfour\r\nlast"}, {L"one", L"two", L"", L"four"}, L"last"},
        {"split across reads", 437, {"on", "e\r", "\ntw", "o\n"}, {L"one", L"two"}, L""},
        {"a lone carriage return is dropped", 437, {"a\rb\n"}, {L"ab"}, L""},
        {"nothing", 437, {""}, {}, L""},
        // A mount folder as dism.exe writes it into a pipe under code page 437.
        {"OEM 437", 437, {"Mount Dir : C:\\mnt\\\x9A" "ber\r\n"}, {L"Mount Dir : C:\\mnt\\\u00dcber"}, L""},
        {"OEM 850", 850, {"J\x81rgen \xA5\n"}, {L"J\u00fcrgen \u00d1"}, L""},
        // Shift-JIS: a lead byte at the end of one read, and a trail byte
        // that alone would read as "{".
        {"double-byte character split across reads", 932, {"\x93", "\xFA\x96", "\x7B\r", "\n"},
         {L"\u65e5\u672c"}, L""},
        {"UTF-8 split across reads", 65001, {"\xC3", "\x9C\n"}, {L"\u00dc"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputLineSplitter splitter(c.codePage);
        std::vector<std::wstring> lines;
        for (const std::string& chunk : c.chunks) {
            splitter.Feed(chunk, [&](const std::wstring& line) { lines.push_back(line); });
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(splitter.Pending(), c.pending);
    }
}

TEST(OutputLines, LongLinesAreCut) {
    for (const std::string byte : {"x", "\x82"}) {  // "\x82" is one character in code page 437: "é"
        SCOPED_TRACE(byte);
        OutputLineSplitter splitter(437);
        std::vector<std::wstring> lines;
        std::string text;
        for (int i = 0; i < 30000; ++i) text += byte;
        splitter.Feed(text + "\nnext\n", [&](const std::wstring& line) { lines.push_back(line); });
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::wstring(kMaxOutputLineLength, byte == "x" ? L'x' : L'\u00e9'));
        EXPECT_EQ(lines[1], L"next");
    }
}
