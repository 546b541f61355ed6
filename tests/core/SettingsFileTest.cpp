#include <gtest/gtest.h>

#include "core/SettingsFile.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::ReadBytes;
using qf::test::TempDir;
using qf::test::WriteBytes;
using namespace std::string_literals;

namespace {
std::string Utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}
}  // namespace

TEST(SettingsFile, SignatureOnlyFileReadsEmptyAndGainsTheSectionOnFirstWrite) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    WriteBytes(path, "\xEF\xBB\xBF");
    SettingsFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.DetectedEncoding(), FileEncoding::Utf8Bom);
    EXPECT_EQ(file.DataOffset(), 3u);
    std::wstring value = L"junk";
    EXPECT_TRUE(file.Read(L"General", L"Log", value));
    EXPECT_EQ(value, L"");
    ASSERT_TRUE(file.Write(L"General", L"Log", L"1"));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF\r\n\r\n[General]\r\nLog=1\r\n");
    EXPECT_FALSE(qf::test::Exists(file.TemporaryPath()));
}

TEST(SettingsFile, KeysAreMatchedUntrimmedAndValuesTrimmed) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    WriteBytes(path, "[Options]\r\nKey = 1\r\nOther=  1  \nLF=only\n");
    SettingsFile file(path);
    EXPECT_EQ(file.ReadText(L"Options", L"Key", L"none"), L"none");
    EXPECT_EQ(file.ReadText(L"Options", L"Key ", L"none"), L"1");
    EXPECT_EQ(file.ReadText(L"options", L"OTHER", L"none"), L"1");
    EXPECT_EQ(file.ReadText(L"Options", L"LF", L""), L"only");
}

TEST(SettingsFile, NumbersAndFlagsFallBackOnlyWhenEmpty) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    WriteBytes(path, "[G]\r\nA= 42abc\r\nB=abc\r\nC=\r\nD=-7\r\nE=0\r\n");
    SettingsFile file(path);
    EXPECT_EQ(file.ReadInt(L"G", L"A", 5), 42);
    EXPECT_EQ(file.ReadInt(L"G", L"B", 5), 0);
    EXPECT_EQ(file.ReadInt(L"G", L"C", 5), 5);
    EXPECT_EQ(file.ReadInt(L"G", L"Missing", 5), 5);
    EXPECT_EQ(file.ReadInt(L"G", L"D", 5), -7);
    EXPECT_TRUE(file.ReadBool(L"G", L"D", false));
    EXPECT_FALSE(file.ReadBool(L"G", L"E", true));
    EXPECT_TRUE(file.ReadBool(L"G", L"C", true));
}

TEST(SettingsFile, MissingFileIsClosedUntilTheFirstWriteCreatesIt) {
    TempDir dir;
    auto path = dir.File(L"new.ini");
    SettingsFile file(path);
    EXPECT_FALSE(file.IsOpen());
    std::wstring value = L"x";
    EXPECT_FALSE(file.Read(L"A", L"k", value));
    EXPECT_EQ(value, L"");
    EXPECT_EQ(file.ReadInt(L"A", L"k", 3), 3);
    ASSERT_TRUE(file.Write(L"A", L"k", L"v"));
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=v\r\n");
    ASSERT_TRUE(file.Write(L"B", L"k", L"w"));
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=v\r\n\r\n\r\n[B]\r\nk=w\r\n");
}

TEST(SettingsFile, NewFileTakesThePreferredEncoding) {
    TempDir dir;
    SettingsFile bom(dir.File(L"bom.ini"), FileEncoding::Utf8Bom, false);
    ASSERT_TRUE(bom.Write(L"S", L"k", L"\u00e4"));
    EXPECT_EQ(ReadBytes(dir.File(L"bom.ini")), "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\r\n");
    SettingsFile wide(dir.File(L"wide.ini"), FileEncoding::Utf16Le, true);
    ASSERT_TRUE(wide.Write(L"S", L"k", L"v"));
    EXPECT_EQ(ReadBytes(dir.File(L"wide.ini")), Utf16("[S]\r\nk=v\r\n"));
}

TEST(SettingsFile, EncodingOfAnExistingFileIsKeptUnlessForced) {
    TempDir dir;
    struct Case {
        std::string before;
        FileEncoding preferred;
        bool forced;
        std::string after;
    } cases[] = {
        {Utf16("[S]\r\nk=1\r\n"), FileEncoding::Utf8, false, Utf16("[S]\r\nk=2\r\n")},
        {"[S]\r\nk=1\r\n", FileEncoding::Utf8Bom, false, "[S]\r\nk=2\r\n"},
        {"", FileEncoding::Utf8Bom, false, "\r\n\r\n[S]\r\nk=2\r\n"},  // empty counts as UTF-8
        {"[S]\r\nk=1\r\n", FileEncoding::Utf16Le, true, Utf16("[S]\r\nk=2\r\n")},
    };
    for (const auto& c : cases) {
        auto path = dir.File(L"e.ini");
        WriteBytes(path, c.before);
        SettingsFile file(path, c.preferred, c.forced);
        ASSERT_TRUE(file.Write(L"S", L"k", L"2"));
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_EQ(file.ReadText(L"S", L"k", L""), L"2");
    }
}

TEST(SettingsFile, UnsupportedSignatureIsNeitherReadNorWritten) {
    TempDir dir;
    auto path = dir.File(L"u.ini");
    const std::string utf32 = "\xFF\xFE\x00\x00[\x00\x00\x00"s;
    for (const std::string& bytes : {utf32, "\xFE\xFF\x00[\x00S\x00]"s, "\x2B\x2F\x76\x38[S]"s}) {
        WriteBytes(path, bytes);
        SettingsFile file(path);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.DetectedEncoding(), FileEncoding::Unsupported);
        std::wstring value;
        EXPECT_FALSE(file.Read(L"S", L"k", value));
        EXPECT_FALSE(file.Write(L"S", L"k", L"v"));
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_FALSE(qf::test::Exists(path + L"_tmp"));
    }
}

TEST(SettingsFile, FailedTemporaryFileLeavesTheOriginalIntact) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    const std::string original = "; keep me\r\n[S]\r\nk=1\r\n";
    WriteBytes(path, original);
    // A folder in the temporary file's place makes its creation fail.
    ASSERT_TRUE(::CreateDirectoryW((path + L"_tmp").c_str(), nullptr));
    SettingsFile file(path);
    EXPECT_FALSE(file.Write(L"S", L"k", L"2"));
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(file.ReadText(L"S", L"k", L""), L"1");
    ::RemoveDirectoryW((path + L"_tmp").c_str());
    EXPECT_TRUE(file.Write(L"S", L"k", L"2"));
    EXPECT_EQ(ReadBytes(path), "; keep me\r\n[S]\r\nk=2\r\n");
}

TEST(SettingsFile, RewriteKeepsCommentsOrderAndForeignBytes) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    // \xE4 is a Latin-1 a-umlaut, not UTF-8: it must survive a rewrite.
    WriteBytes(path, "; caf\xE4\r\n[A]\r\nz=1\r\n\r\n\r\n; before B\r\n[B]\r\nk=old\r\n");
    SettingsFile file(path);
    ASSERT_TRUE(file.Write(L"b", L"K", L"new"));
    EXPECT_EQ(ReadBytes(path), "; caf\xE4\r\n[A]\r\nz=1\r\n\r\n; before B\r\n[B]\r\nk=new\r\n");
}

TEST(SettingsFile, LongLinesAndValuesStayWithinTheirLimits) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    std::string longValue(3000, 'x');
    WriteBytes(path, "[S]\r\nlong=" + longValue + "\r\nafter=1\r\n");
    SettingsFile file(path);
    std::wstring value;
    ASSERT_TRUE(file.Read(L"S", L"long", value, 1024));
    EXPECT_EQ(value.size(), 1023u);
    EXPECT_EQ(file.ReadText(L"S", L"after", L""), L"1");
    ASSERT_TRUE(file.Write(L"S", L"after", L"2"));
    // The writer keeps a long line of the file whole.
    EXPECT_EQ(ReadBytes(path), "[S]\r\nlong=" + longValue + "\r\nafter=2\r\n");
}

// A line counts with its first 2047 units; what follows is not a line of
// its own, so it can neither make up a key nor start a section.
TEST(SettingsFile, TheTailOfALongLineIsNotReadAsALine) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    const std::string head = "long=" + std::string(2042, 'x');  // 2047 units
    WriteBytes(path, "[S]\r\n" + head + "evil=1\r\n" + head + "[Other]\r\nafter=1\r\n");
    SettingsFile file(path);
    std::wstring value;
    ASSERT_TRUE(file.Read(L"S", L"long", value, 4096));
    EXPECT_EQ(value, std::wstring(2042, L'x'));
    EXPECT_EQ(file.ReadText(L"S", L"evil", L"none"), L"none");
    EXPECT_EQ(file.ReadText(L"S", L"after", L"none"), L"1");
    EXPECT_EQ(file.ReadText(L"Other", L"after", L"none"), L"none");
}

// What the engine writes reads back whole: a value longer than a line can
// hold is cut to what a read returns, not written whole and read in pieces.
TEST(SettingsFile, AWrittenValueReadsBackAsWritten) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    struct Case {
        std::wstring value;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Program Files\\\u00dcbung", L"C:\\Program Files\\\u00dcbung"},
        {std::wstring(2045, L'p'), std::wstring(2045, L'p')},  // "k=" and the value fill a line
        {std::wstring(3000, L'p'), std::wstring(2045, L'p')},
        {std::wstring(2044, L'p') + L"\U0001F600", std::wstring(2044, L'p')},  // a pair is not split
        {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x"},
        {std::wstring(1, static_cast<wchar_t>(0xDFFF)), std::wstring(1, static_cast<wchar_t>(0xDFFF))},
    };
    for (FileEncoding encoding : {FileEncoding::Utf8, FileEncoding::Utf16Le}) {
        for (const Case& c : cases) {
            ::DeleteFileW(path.c_str());
            SettingsFile file(path, encoding, true);
            ASSERT_TRUE(file.Write(L"S", L"k", c.value));
            ASSERT_TRUE(file.Write(L"S", L"other", L"1"));
            std::wstring value;
            ASSERT_TRUE(file.Read(L"S", L"k", value, 4096));
            EXPECT_EQ(value, c.expected) << "value of " << c.value.size() << " units";
            EXPECT_EQ(file.ReadText(L"S", L"other", L""), L"1");
        }
    }
}

// A rewrite drops blank lines; when the first line is blank and the next
// begins with bytes that look like a signature, the file must still read in
// its own encoding afterwards.
TEST(SettingsFile, ARewriteNeverChangesHowTheFirstBytesAreDetected) {
    TempDir dir;
    auto path = dir.File(L"s.ini");
    const std::string lookalikes[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "+/v8", "\xFB\xEE(",
                                      "\xF7\x64\x4C", "\x0E\xFE\xFF", "\xDD\x73\x66\x73", "\x84\x31\x95\x33"};
    for (const std::string& start : lookalikes) {
        for (const std::string& blank : {"\r\n"s, "  \r\n\r\n"s}) {
            WriteBytes(path, blank + start + "junk\r\n[S]\r\nk=1\r\n");
            SettingsFile file(path);
            ASSERT_EQ(file.DetectedEncoding(), FileEncoding::Utf8);
            ASSERT_TRUE(file.Write(L"S", L"k", L"2"));
            EXPECT_EQ(ReadBytes(path), "\r\n" + start + "junk\r\n[S]\r\nk=2\r\n");
            SettingsFile again(path);
            EXPECT_EQ(again.DetectedEncoding(), FileEncoding::Utf8);
            EXPECT_EQ(again.ReadText(L"S", L"k", L""), L"2");
        }
    }
    // UTF-16LE: a first unit U+0000 after the signature would read as UTF-32.
    const std::string wide = Utf16("\r\n") + std::string("\0\0", 2) + Utf16("junk\r\n[S]\r\nk=1\r\n").substr(2);
    WriteBytes(path, wide);
    {
        SettingsFile file(path);
        ASSERT_EQ(file.DetectedEncoding(), FileEncoding::Utf16Le);
        ASSERT_TRUE(file.Write(L"S", L"k", L"2"));
        SettingsFile again(path);
        EXPECT_EQ(again.DetectedEncoding(), FileEncoding::Utf16Le);
        EXPECT_EQ(again.ReadText(L"S", L"k", L""), L"2");
    }
    // Without the look-alike the blank line goes as before.
    WriteBytes(path, "\r\nplain\r\n[S]\r\nk=1\r\n");
    SettingsFile plain(path);
    ASSERT_TRUE(plain.Write(L"S", L"k", L"2"));
    EXPECT_EQ(ReadBytes(path), "plain\r\n[S]\r\nk=2\r\n");
}

TEST(SettingsFile, CopyValueTrimsAndSkipsEmptyUnlessAsked) {
    TempDir dir;
    WriteBytes(dir.File(L"src.ini"), "[Old]\r\nA=  text  \r\nEmpty=\r\n");
    SettingsFile source(dir.File(L"src.ini"));
    SettingsFile target(dir.File(L"dst.ini"));
    CopyValue(source, L"Old", L"A", target, L"New", L"B", false);
    CopyValue(source, L"Old", L"Empty", target, L"New", L"Skipped", false);
    CopyValue(source, L"Old", L"Missing", target, L"New", L"Written", true);
    EXPECT_EQ(ReadBytes(dir.File(L"dst.ini")), "[New]\r\nB=text\r\nWritten=\r\n");
}

TEST(ConvertTextFile, RewritesIntoTheTargetEncoding) {
    TempDir dir;
    auto path = dir.File(L"log.txt");
    struct Case {
        std::string before;
        FileEncoding target;
        std::string after;
    } cases[] = {
        {Utf16("a\r\nb\n"), FileEncoding::Utf8Bom, "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"a\r\nb", FileEncoding::Utf8Bom, "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"\xEF\xBB\xBF" "a\n", FileEncoding::Utf8, "a\r\n"},
        {"\xEF\xBB\xBF" "same\n", FileEncoding::Utf8Bom, "\xEF\xBB\xBF" "same\n"},  // untouched
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.before);
        ConvertTextFile(path, c.target);
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_FALSE(qf::test::Exists(path + L".UTF"));
    }
    EXPECT_FALSE(ConvertTextFile(dir.File(L"missing.txt"), FileEncoding::Utf8Bom));
    EXPECT_FALSE(qf::test::Exists(dir.File(L"missing.txt")));
}

TEST(ConvertTextFile, FailureLeavesTheFileAsItWas) {
    TempDir dir;
    auto path = dir.File(L"log.txt");
    const std::string before = Utf16("line\r\n");
    WriteBytes(path, before);
    ASSERT_TRUE(::CreateDirectoryW((path + L".UTF").c_str(), nullptr));
    EXPECT_FALSE(ConvertTextFile(path, FileEncoding::Utf8Bom));
    EXPECT_EQ(ReadBytes(path), before);
    ::RemoveDirectoryW((path + L".UTF").c_str());
    // An unsupported encoding is not guessed at.
    const std::string utf32 = "\xFF\xFE\x00\x00l\x00\x00\x00"s;
    WriteBytes(path, utf32);
    EXPECT_FALSE(ConvertTextFile(path, FileEncoding::Utf8Bom));
    EXPECT_EQ(ReadBytes(path), utf32);
}
