#include <gtest/gtest.h>

#include "core/LanguageTable.h"
#include "core/TextCodec.h"
#include "core/TextString.h"

using namespace qf;

TEST(TextString, EmptyTextHasEmptyViewsAndAllocatesNothing) {
    TextString empty;
    EXPECT_STREQ(empty.Wide(), L"");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_STREQ(empty.Utf8(), "");
    EXPECT_FALSE(empty.HasUtf8Copy());
    TextString fromNull(nullptr, -1);
    EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(TextString, Utf8CopyIsMadeOnceAndDroppedOnChange) {
    TextString text(L"Gr\u00fc\u00dfe \u20ac");
    const char* first = text.Utf8();
    EXPECT_STREQ(first, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(text.Utf8(), first);  // the same buffer
    text.Assign(L"new", -1);
    EXPECT_FALSE(text.HasUtf8Copy());
    EXPECT_STREQ(text.Utf8(), "new");
}

TEST(TextString, AssignCountsUnitsAndCopiesIndependently) {
    const wchar_t items[] = L"one\0two";
    TextString text(items, 7);
    EXPECT_EQ(text.Length(), 7);
    EXPECT_EQ(std::wstring(text.Wide(), 7), std::wstring(items, 7));
    TextString copy = text;
    text.Assign(L"x", -1);
    EXPECT_EQ(copy.Length(), 7);
    wchar_t* owned = new wchar_t[4]{L'a', L'b', L'c', 0};
    copy.Adopt(owned);
    EXPECT_EQ(copy.Length(), 3);
    EXPECT_STREQ(copy.Utf8(), "abc");
}

TEST(TextCodec, Utf8RoundTripsAndPreservesForeignBytes) {
    std::string bytes = "a\xC3\xA4\xF0\x9F\x98\x80z";
    std::wstring wide = Utf8ToWide(bytes);
    EXPECT_EQ(wide, L"a\u00e4\U0001F600z");
    EXPECT_EQ(WideToUtf8(wide), bytes);
    std::string foreign = "caf\xE4 \xC3";  // Latin-1 byte, truncated sequence
    EXPECT_EQ(Utf8ToWide(foreign), L"caf\uFFFD \uFFFD");
    EXPECT_EQ(WideToUtf8(Utf8ToWide(foreign, InvalidUtf8::Preserve), InvalidUtf8::Preserve), foreign);
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

namespace {
std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    for (unsigned u : units) text.push_back(static_cast<wchar_t>(u));
    return text;
}
}  // namespace

// Values read from and written to settings files: any UTF-16 text comes back
// as it was, lone surrogates included (but for the units that stand for
// foreign bytes), and any bytes of a file are written back unchanged.
TEST(TextCodec, PreserveRoundTripsLoneSurrogatesAndForeignBytes) {
    const std::wstring texts[] = {
        Units({0xD800}),         Units({0xDBFF, 'a'}),        Units({0xDC00}),         Units({0xDFFF, 0xDFFF}),
        Units({0xD800, 0xD800}), Units({0xDC00, 0xD800}),     Units({'x', 0xDD00, 'y'}), Units({'a', 0xDBFF}),
        Units({0xD83D, 0xDE00}), Units({0xD800, 0xD83D, 0xDE00}), Units({0xDC80}),     Units({0xDCFF, 'z'}),
    };
    for (const std::wstring& text : texts) {
        const std::string bytes = WideToUtf8(text, InvalidUtf8::Preserve);
        EXPECT_EQ(Utf8ToWide(bytes, InvalidUtf8::Preserve), text) << testing::PrintToString(bytes);
    }
    EXPECT_EQ(WideToUtf8(Units({0xD800}), InvalidUtf8::Preserve), "\xED\xA0\x80");
    EXPECT_EQ(WideToUtf8(Units({0xD800}), InvalidUtf8::Replace), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80", InvalidUtf8::Replace), L"\uFFFD\uFFFD\uFFFD");
    // Bytes that the writer never makes stay bytes: a high and a low surrogate
    // in two three-byte forms, a high one before a foreign byte, the
    // three-byte form of a unit that stands for a byte, a cut sequence.
    const std::string foreign[] = {"\xED\xA0\x80\xED\xB0\x80", "\xED\xA0\x80\x80", "\xED\xB2\x80",
                                   "\xED\xA0",                     "a\xED\xA0\x80\xED\xB2\x80", "\xC3(\xA4"};
    for (const std::string& bytes : foreign) {
        const std::wstring text = Utf8ToWide(bytes, InvalidUtf8::Preserve);
        EXPECT_EQ(WideToUtf8(text, InvalidUtf8::Preserve), bytes) << testing::PrintToString(bytes);
        EXPECT_TRUE(HasUnpairedSurrogate(text)) << testing::PrintToString(bytes);
    }
    // The one loss: units for bytes that spell valid UTF-8 read as that text.
    EXPECT_EQ(Utf8ToWide(WideToUtf8(Units({0xDCC3, 0xDCA4}), InvalidUtf8::Preserve), InvalidUtf8::Preserve), L"\u00e4");
    EXPECT_FALSE(HasUnpairedSurrogate(L"a\U0001F600b"));
    EXPECT_TRUE(HasUnpairedSurrogate(Units({'a', 0xD83D})));
}

TEST(TextCodec, LinesSplitAtLfWithCrDropped) {
    using Lines = std::vector<std::wstring>;
    EXPECT_EQ(SplitLines(L""), Lines{});
    EXPECT_EQ(SplitLines(L"a\r\nb\nc"), (Lines{L"a", L"b", L"c"}));
    EXPECT_EQ(SplitLines(L"a\r\n\r\n"), (Lines{L"a", L""}));
    EXPECT_EQ(SplitLines(L"a\rb\n"), (Lines{L"a\rb"}));
}

TEST(LanguageTable, CodesIgnoreCase) {
    EXPECT_EQ(FindLanguage(L"en"), 0);
    EXPECT_EQ(FindLanguage(L"DE"), 4);
    EXPECT_EQ(FindLanguage(L"ja"), 12);
    EXPECT_EQ(FindLanguage(L"xx"), -1);
    EXPECT_EQ(FindLanguage(L""), -1);
}

TEST(LanguageTable, LibraryPathsFollowTheProgramFile) {
    struct Case {
        const wchar_t* module;
        const wchar_t* code;
        const wchar_t* subfolder;
        const wchar_t* expected;
    } cases[] = {
        {L"D:\\QF\\qfwinpe.exe", L"lang", nullptr, L"D:\\QF\\qfwinpe_lang.dll"},
        {L"D:\\QF\\qfwinpe.exe", L"de", L"Language", L"D:\\QF\\Language\\qfwinpe_de.dll"},
        {L"D:\\QF\\qfwinpe.exe", L"de", L"\\Language", L"D:\\QF\\Language\\qfwinpe_de.dll"},
        {L"D:\\QF\\qfwinpe.exe", L"de", L"Language\\", L"D:\\QF\\Language\\qfwinpe_de.dll"},
        {L"D:\\Q.F\\qfwinpe", L"lang", nullptr, L"D:\\Q.F\\qfwinpe_lang.dll"},  // dot in the folder only
        {L"D:/QF/a.b.exe", L"fr", L"Language", L"D:/QF\\Language\\a.b_fr.dll"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeLibraryPath(c.module, c.code, c.subfolder), c.expected);
    EXPECT_EQ(ComposeLibraryPath(std::wstring(1100, L'a'), L"de", nullptr).size(), 1023u);
}
