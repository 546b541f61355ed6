#include <gtest/gtest.h>

#include "core/IniText.h"

using namespace qf;
using namespace std::string_view_literals;

TEST(DetectEncoding, SignaturesInTheirOrder) {
    struct Case {
        std::string_view bytes;
        FileEncoding expected;
    } cases[] = {
        {""sv, FileEncoding::Utf8},
        {"abc"sv, FileEncoding::Utf8},
        {"\xEF\xBB\xBF"sv, FileEncoding::Utf8Bom},
        {"\xEF\xBB\xBF[a]"sv, FileEncoding::Utf8Bom},
        {"\xFF\xFE"sv, FileEncoding::Utf16Le},
        {"\xFF\xFE[\x00"sv, FileEncoding::Utf16Le},
        {"\xFF\xFE\x00\x00"sv, FileEncoding::Unsupported},  // UTF-32LE
        {"\x00\x00\xFE\xFF"sv, FileEncoding::Unsupported},  // UTF-32BE
        {"\xDD\x73\x66\x73"sv, FileEncoding::Unsupported},  // UTF-EBCDIC
        {"\x84\x31\x95\x33"sv, FileEncoding::Unsupported},  // GB 18030
        {"\xFE\xFF"sv, FileEncoding::Unsupported},          // UTF-16BE
        {"\x2B\x2F\x76"sv, FileEncoding::Unsupported},      // UTF-7
        {"\xF7\x64\x4C"sv, FileEncoding::Unsupported},      // UTF-1
        {"\x0E\xFE\xFF"sv, FileEncoding::Unsupported},      // SCSU
        {"\xFB\xEE\x28"sv, FileEncoding::Unsupported},      // BOCU-1
        {"\x2B\x2F"sv, FileEncoding::Utf8},                 // too short for a three-byte signature
        {"\x84\x31\x95"sv, FileEncoding::Utf8},             // too short for a four-byte one
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectEncoding(c.bytes), c.expected) << "case of " << c.bytes.size() << " bytes";
}

TEST(IniLine, KeysAreNotTrimmedAndNamesStopAtTheirLimits) {
    IniLine spaced = ParseIniLine(L"Key = 1");
    EXPECT_EQ(spaced.kind, IniLine::Kind::Entry);
    EXPECT_EQ(spaced.name, L"Key ");
    EXPECT_EQ(spaced.value, L" 1");

    IniLine section = ParseIniLine(L"[Options] trailing");
    EXPECT_EQ(section.kind, IniLine::Kind::Section);
    EXPECT_EQ(section.name, L"Options");

    EXPECT_EQ(ParseIniLine(L";a=b").kind, IniLine::Kind::Comment);
    EXPECT_EQ(ParseIniLine(L"no equals sign").kind, IniLine::Kind::Other);
    EXPECT_EQ(ParseIniLine(L"a=b=c").value, L"b=c");
    EXPECT_EQ(ParseIniLine(std::wstring(300, L'k') + L"=v").name.size(), kMaxNameUnits);
}

TEST(IniLine, FindValueUsesTheFirstMatchAndIgnoresCase) {
    std::vector<std::wstring> lines = {L"top=0", L"[General]", L"Log=1", L"log=2", L"[Other]", L"Log=3"};
    bool found = false;
    EXPECT_EQ(FindIniValue(lines, L"GENERAL", L"LOG", found), L"1");
    EXPECT_TRUE(found);
    EXPECT_EQ(FindIniValue(lines, L"", L"top", found), L"0");  // before the first section
    EXPECT_EQ(FindIniValue(lines, L"other", L"log", found), L"3");
    FindIniValue(lines, L"General", L"Missing", found);
    EXPECT_FALSE(found);
}

TEST(IniLine, TrimSpacesRemovesOnlySpaces) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"  1  ", L"1"}, {L"", L""}, {L"   ", L""}, {L"\t1 ", L"\t1"}, {L" a b ", L"a b"}};
    for (const auto& c : cases) EXPECT_EQ(TrimmedSpaces(c.in), c.out);
}

TEST(IniLine, LeadingIntegerAsTheRuntimeReadsIt) {
    struct Case {
        const wchar_t* in;
        int out;
    } cases[] = {{L"42", 42},  {L" \t42abc", 42}, {L"-7", -7}, {L"+3", 3}, {L"abc", 0},
                 {L"- 1", 0},  {L"99999999999", 2147483647}, {L"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.in), c.out) << c.in;
}

namespace {
std::vector<std::wstring> Write(std::vector<std::wstring> lines, const wchar_t* section, const wchar_t* key,
                                const wchar_t* value, bool isNew = false) {
    return RewriteIniLines(lines, section, key, value, isNew);
}
using Lines = std::vector<std::wstring>;
}  // namespace

TEST(IniRewrite, PlacesTheEntryByTheRules) {
    // A missing key goes after the section's last non-blank line (a comment
    // counts), keeping one blank line before the next header.
    EXPECT_EQ(Write({L"[A]", L"x=1", L"; note", L"", L"", L"[B]", L"y=2"}, L"a", L"New", L"5"),
              (Lines{L"[A]", L"x=1", L"; note", L"New=5", L"", L"[B]", L"y=2"}));
    // Without a blank line before the next header none is added.
    EXPECT_EQ(Write({L"[A]", L"x=1", L"[B]"}, L"A", L"k", L"v"), (Lines{L"[A]", L"x=1", L"k=v", L"[B]"}));
    // Every matching line of the section is replaced; the file's spelling stays.
    EXPECT_EQ(Write({L"[A]", L"KEY=1", L"key=2", L"[B]", L"key=3"}, L"A", L"Key", L"9"),
              (Lines{L"[A]", L"KEY=9", L"key=9", L"[B]", L"key=3"}));
    // A missing section is appended after two blank lines, with the caller's spelling.
    EXPECT_EQ(Write({L"[A]", L"x=1"}, L"New", L"Key", L"v"), (Lines{L"[A]", L"x=1", L"", L"", L"[New]", L"Key=v"}));
    // A new file holds only the header and the entry.
    EXPECT_EQ(Write({}, L"S", L"k", L"v", true), (Lines{L"[S]", L"k=v"}));
    // An existing file without text still gets the two blank lines.
    EXPECT_EQ(Write({}, L"S", L"k", L"v", false), (Lines{L"", L"", L"[S]", L"k=v"}));
    // The wanted section last: the entry is appended at the end.
    EXPECT_EQ(Write({L"[A]", L"x=1", L"", L""}, L"A", L"k", L"v"), (Lines{L"[A]", L"x=1", L"k=v"}));
}

TEST(IniRewrite, BlankLinesShrinkBeforeCommentsAndHeadersAndVanishElsewhere) {
    Lines in = {L"", L"", L"; head", L"[A]", L"", L"x=1", L"   ", L"\r", L"; c", L"", L"", L"", L"[B]", L"y=2", L"", L""};
    Lines out = {L"", L"; head", L"[A]", L"x=1", L"", L"; c", L"", L"[B]", L"y=3"};
    EXPECT_EQ(Write(in, L"B", L"y", L"3"), out);
}
