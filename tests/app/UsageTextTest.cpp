#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/UsageText.h"
#include "core/ResourceText.h"
#include "support/TestFiles.h"

#ifndef QF_USAGE_FIXTURES
#error QF_USAGE_FIXTURES must name tests/fixtures/usage
#endif

using namespace qf;

namespace {

std::string EnglishText(int number) { return ResourceText::Load(static_cast<UINT>(number)).Utf8(); }

// An expected usage file: RTF pieces on separate lines for reading; the
// line feeds are not part of the text.
std::string ExpectedUsage(const char* name) {
    std::string unix = std::string(QF_USAGE_FIXTURES) + "/" + name;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    EXPECT_TRUE(test::Exists(path)) << name;
    std::string out;
    for (char c : test::ReadBytes(path))
        if (c != '\n' && c != '\r') out += c;
    return out;
}

TEST(UsageText, EachVariantMatchesItsExpectedFile) {
    struct Case {
        UsageVariant variant;
        bool withError;
        const char* file;
    } cases[] = {
        {UsageVariant::General, false, "general.rtf"},      {UsageVariant::General, true, "general_error.rtf"},
        {UsageVariant::BootWim, false, "bootwim.rtf"},      {UsageVariant::BootWim, true, "bootwim_error.rtf"},
        {UsageVariant::BootWimCvw, false, "bootwim_cvw.rtf"}, {UsageVariant::Build, false, "build.rtf"},
        {UsageVariant::Build, true, "build_error.rtf"},      {UsageVariant::BuildCvw, false, "build_cvw.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The window closes the text with "}".
        EXPECT_EQ(BuildUsageText(c.variant, c.withError, EnglishText) + "}", ExpectedUsage(c.file));
    }
}

TEST(UsageText, CvwVariantsHaveNoErrorLine) {
    for (UsageVariant v : {UsageVariant::BootWimCvw, UsageVariant::BuildCvw})
        EXPECT_EQ(BuildUsageText(v, true, EnglishText), BuildUsageText(v, false, EnglishText));
}

// Texts from a language library go in as UTF-8, and characters that mean
// something in RTF are escaped rather than read as control words.
TEST(UsageText, TextsAreEscapedAndKeptAsUtf8) {
    std::set<int> asked;
    auto source = [&](int number) {
        asked.insert(number);
        return std::string("Schlie\xc3\x9f" "en C:\\x {y}");
    };
    std::string rtf = BuildUsageText(UsageVariant::General, false, source);
    EXPECT_NE(rtf.find("{\\b Schlie\xc3\x9f" "en C:\\\\x \\{y\\}}\\par "), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Boots"), std::string::npos);  // no English text bypasses the source
    EXPECT_EQ(asked.size(), 5u);                       // title, two option texts, two hint lines
}

TEST(UsageText, NonAsciiBecomesUnicodeEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"{\\b Schlie\xc3\x9f" "en}", "{\\b Schlie\\u223?en}"},
        {"\xe2\x82\xac 5", "\\u8364? 5"},
        {"\xef\xbc\x81", "\\u-255?"},                      // U+FF01: numbers are signed 16-bit
        {"\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"},      // U+1F600: a surrogate pair
        {"a\xff" "b", "a\\u-3?b"},                           // not UTF-8: U+FFFD
        {"\xc3", "\\u-3?"},                                  // cut short
        {"\xc0\xaf", "\\u-3?\\u-3?"},                      // overlong "/"
        {"\xed\xa0\x80", "\\u-3?\\u-3?\\u-3?"},          // a lone surrogate
        {"plain \\par ", "plain \\par "},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeNonAscii(c.in), c.out) << c.in;
}

TEST(UsageText, PiecesAndNumbers) {
    RichText r;
    r.Centred().Bold("T", 1).LeftAligned().HangingIndent(900).RedOn().Text("x").RedOff().OptionLine("o", "t", 2);
    r.ExampleLine("E:", "c", 0).TabLine("l", 1).End(0);
    EXPECT_EQ(r.Rtf(),
              "{\\rtf1\\ansi\\pard{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
              "\\qc {\\b T}\\par \\ql \\fi-900\\li900\\tx900{\\cf2 x}{\\b o}\\tab t\\par \\par E:\\tab c\\tab l\\par ");
    EXPECT_EQ(FormatNumbers("Builder %d.%d, ", {1, 28}), "Builder 1.28, ");
    EXPECT_EQ(FormatNumbers("%d%% %d %s", {5}), "5% %d %s");  // missing numbers and other conversions stay as text
}

}  // namespace
