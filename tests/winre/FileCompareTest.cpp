// The byte compare with progress, the two free-space rules and the
// recovery customization file rules.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/FileCopy.h"
#include "winre/FileOperations.h"
#include "winre/ReAgentRules.h"
#include "winre/WinRERestore.h"
#include "WinRETestFiles.h"

using namespace qf;
using namespace qf::winretest;

TEST(FileCompare, EqualityOfBytesAndSizes) {
    test::TempDir dir;
    // Not a multiple of 1024, so the compare ends in a partly filled block. The changed copy
    // differs in its very last byte, which a compare of whole blocks only would miss.
    const std::string data = Pattern(10 * 1024 + 17, 3);
    std::string last = data;
    last.back() ^= 0x20;
    Plant(dir.File(L"a"), data);
    Plant(dir.File(L"same"), data);
    Plant(dir.File(L"last"), last);
    // Zero-padded blocks must not make a file equal to itself plus zeros.
    Plant(dir.File(L"zeros"), data + std::string(100, '\0'));
    Plant(dir.File(L"empty1"), "");
    Plant(dir.File(L"empty2"), "");
    // The pairs run in both directions where the order could matter. A missing file is unequal on
    // either side, two empty files are equal, and a file compared with itself must open twice.
    struct Case {
        const wchar_t *first, *second;
        bool equal;
    } cases[] = {
        {L"a", L"same", true},      {L"a", L"last", false},         {L"a", L"zeros", false},
        {L"zeros", L"a", false},    {L"empty1", L"empty2", true},   {L"a", L"missing", false},
        {L"missing", L"a", false},  {L"a", L"a", true},
    };
    // Has no window, so nothing is posted. Each pair is compared with and without a state, and the
    // result must be the same.
    WorkerState state;
    for (const Case& c : cases) {
        // The names are plain ASCII, so copying each wide character into a narrow one is enough
        // for the trace.
        SCOPED_TRACE(testing::Message() << std::string(c.first, c.first + wcslen(c.first)) << " "
                                        << std::string(c.second, c.second + wcslen(c.second)));
        EXPECT_EQ(FilesEqual(dir.File(c.first), dir.File(c.second), &state, 5), c.equal);
        EXPECT_EQ(FilesEqual(dir.File(c.first), dir.File(c.second)), c.equal);
    }
}

TEST(FileCompare, NotesStartAtZeroAndOnlyGrow) {
    test::TempDir dir;
    const std::string data = Pattern(3 * 1048576, 4);
    Plant(dir.File(L"a"), data);
    Plant(dir.File(L"b"), data);
    NoteSink sink;
    WorkerState state;
    state.window = sink.Window();
    ASSERT_TRUE(FilesEqual(dir.File(L"a"), dir.File(L"b"), &state, 5));
    std::vector<ProgressNote> notes = sink.Drain();
    ASSERT_FALSE(notes.empty());
    // Positions are whole percents that only grow, from 0 to 100, so there can be at most 101
    // notes however many blocks are read.
    EXPECT_LE(notes.size(), 101u);
    EXPECT_EQ(notes.front().position, 0);
    EXPECT_EQ(notes.back().position, 100);
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].kind, kNoteProgress);
        EXPECT_EQ(notes[i].code, 5);
        EXPECT_EQ(notes[i].range, 100);
        EXPECT_EQ(notes[i].overall, kNoOverall);
        // Strictly greater: a block that does not move the percentage must not post again.
        if (i > 0) {
            EXPECT_GT(notes[i].position, notes[i - 1].position);
        }
    }

    // An empty file posts nothing; no window, nothing either.
    Plant(dir.File(L"e1"), "");
    Plant(dir.File(L"e2"), "");
    EXPECT_TRUE(FilesEqual(dir.File(L"e1"), dir.File(L"e2"), &state, 5));
    WorkerState windowless;
    EXPECT_TRUE(FilesEqual(dir.File(L"a"), dir.File(L"b"), &windowless, 5));
    // Covers both runs above. The earlier Drain emptied the sink, so a note found now could only
    // come from them.
    EXPECT_TRUE(sink.Drain().empty());
}

// A cancel stops the compare only when the copy-abort field asks for it,
// and a stopped compare has verified nothing.
TEST(FileCompare, CancelCountsOnlyWithCopyAbortAndIsNotEqual) {
    test::TempDir dir;
    const std::string data = Pattern(64 * 1024, 5);
    Plant(dir.File(L"a"), data);
    Plant(dir.File(L"b"), data);
    WorkerState state;
    state.RequestCancel();
    EXPECT_TRUE(FilesEqual(dir.File(L"a"), dir.File(L"b"), &state, 5));
    // Same files and same pending cancel as before; only this field differs. The result turns to
    // false although the bytes are equal.
    state.copyAbort = 1;
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"b"), &state, 5));
}

TEST(SpaceRules, UpdateNeedsMoreThanTheNewFileAndOneMiB) {
    constexpr int64_t MiB = 1048576;
    struct Case {
        int64_t installed, source, free;
        // The first verdict is for ReplacementSpace, the second for RestoreSpace. They part where
        // exactly 1 MiB would remain: going from 5 to 6 GiB takes 1024 MiB more, so with 1025 MiB
        // free a restore fits while an update needs one byte more. A restore whose source is no
        // larger than the installed file fits even with 0 free.
        SpaceVerdict update, restore;
    } cases[] = {
        // 100 MiB free, 300 MiB installed: 399 MiB is one MiB too much for
        // an update, exactly enough for a restore.
        {300 * MiB, 399 * MiB, 100 * MiB, SpaceVerdict::TooLittle, SpaceVerdict::Enough},
        {300 * MiB, 399 * MiB - 1, 100 * MiB, SpaceVerdict::Enough, SpaceVerdict::Enough},
        {300 * MiB, 399 * MiB + 1, 100 * MiB, SpaceVerdict::TooLittle, SpaceVerdict::TooLittle},
        // A backup 200 MiB larger with 100 MiB free.
        {300 * MiB, 500 * MiB, 100 * MiB, SpaceVerdict::TooLittle, SpaceVerdict::TooLittle},
        // A smaller source needs no room for a restore.
        {300 * MiB, 299 * MiB, 0, SpaceVerdict::TooLittle, SpaceVerdict::Enough},
        {300 * MiB, 300 * MiB, 0, SpaceVerdict::TooLittle, SpaceVerdict::Enough},
        // Unreadable values.
        {kUnknownSize, 1, 1000 * MiB, SpaceVerdict::Unknown, SpaceVerdict::Unknown},
        {1, kUnknownSize, 1000 * MiB, SpaceVerdict::Unknown, SpaceVerdict::Unknown},
        {1, 1, kUnknownSize, SpaceVerdict::Unknown, SpaceVerdict::Unknown},
        // Beyond 32 bits, and sums that would wrap.
        {5 * 1024 * MiB, 6 * 1024 * MiB, 1025 * MiB + 1, SpaceVerdict::Enough, SpaceVerdict::Enough},
        {5 * 1024 * MiB, 6 * 1024 * MiB, 1025 * MiB, SpaceVerdict::TooLittle, SpaceVerdict::Enough},
        {5 * 1024 * MiB, 6 * 1024 * MiB, 1025 * MiB - 1, SpaceVerdict::TooLittle, SpaceVerdict::TooLittle},
        {INT64_MAX, INT64_MAX, INT64_MAX, SpaceVerdict::TooLittle, SpaceVerdict::Enough},
    };
    // Both rules see the same three sizes, so a row shows directly where they differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed << " " << c.source << " " << c.free);
        EXPECT_EQ(ReplacementSpace(c.installed, c.source, c.free), c.update);
        EXPECT_EQ(RestoreSpace(c.installed, c.source, c.free), c.restore);
    }
}

TEST(ReAgentRules, OemToolStateAndCorvaneMention) {
    const std::string pad = "<?xml version='1.0'?><WindowsRE><WinreBCD id=\"{x}\"/>";
    struct Case {
        const char* name;
        std::string in;
        // Says that the element was found, not that it was changed. Single quotes or a
        // two-character state give true and leave the bytes alone.
        bool found;
        std::string out;
    } cases[] = {
        {"state 1", pad + "<OemTool state=\"1\"/></WindowsRE>", true, pad + "<OemTool state=\"0\"/></WindowsRE>"},
        {"other case", pad + "<OEMTOOL STATE=\"1\"/></WindowsRE>", true, pad + "<OEMTOOL STATE=\"0\"/></WindowsRE>"},
        {"single quotes: found, unchanged", pad + "<OemTool state='1'/></WindowsRE>", true,
         pad + "<OemTool state='1'/></WindowsRE>"},
        {"two characters: unchanged", pad + "<OemTool state=\"10\"/></WindowsRE>", true,
         pad + "<OemTool state=\"10\"/></WindowsRE>"},
        {"first of two only", "<OemTool state=\"1\"/><OemTool state=\"1\"/>\r\n", true,
         "<OemTool state=\"0\"/><OemTool state=\"1\"/>\r\n"},
        {"starts 21 bytes before the end", "<OemTool state=\"1\"/>\n", true, "<OemTool state=\"0\"/>\n"},
        {"starts 20 bytes before the end", "x<OemTool state=\"1\"/>", false, "x<OemTool state=\"1\"/>"},
        {"20 bytes in all", "<OemTool state=\"1\"/>", false, "<OemTool state=\"1\"/>"},
        {"no element", pad + "</WindowsRE>", false, pad + "</WindowsRE>"},
    };
    // The element is 20 bytes long, but a match counts only if at least 21 bytes remain from its
    // start. With a line feed behind it, it is found; as the last 20 bytes of the text, it is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.in;
        EXPECT_EQ(ResetOemToolState(bytes), c.found);
        EXPECT_EQ(bytes, c.out);
    }

    // The byte order mark of little-endian UTF-16, followed by each ASCII character and a zero
    // byte. A plain byte search would not find the name, because zeros stand between its letters.
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("<Name>CORVANE Rescue</Name>")) {
        utf16 += ch;
        utf16 += '\0';
    }
    EXPECT_TRUE(MentionsCorvane("<BootShell><Name>Corvane Rescue</Name></BootShell>"));
    EXPECT_TRUE(MentionsCorvane("line one\r\n  corVANE\r\n"));
    EXPECT_TRUE(MentionsCorvane(utf16));
    EXPECT_FALSE(MentionsCorvane("<Name>Other Vendor Recovery</Name>"));
    // A space inside the name breaks the match.
    EXPECT_FALSE(MentionsCorvane("Corvan e"));
    EXPECT_FALSE(MentionsCorvane(""));
}

TEST(ReAgentRules, ResetReAgentOemToolOnFiles) {
    test::TempDir dir;
    // 22 bytes with its line end. The closing tag has 12, so the padding of 6144 - 22 - 12 spaces
    // brings the file to exactly 6144 bytes.
    const std::string element = "<OemTool state=\"1\"/>\r\n";
    const std::string changed = "<OemTool state=\"0\"/>\r\n";
    // False is the answer when there is no file. The cases below return true even where the file
    // is left as it was.
    EXPECT_FALSE(ResetReAgentOemTool(dir.File(L"none")));
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"changed", "<WindowsRE>" + element + "</WindowsRE>", "<WindowsRE>" + changed + "</WindowsRE>"},
        {"6144 bytes: read whole", std::string(6144 - 22 - 12, ' ') + element + "</WindowsRE>",
         std::string(6144 - 22 - 12, ' ') + changed + "</WindowsRE>"},
        {"6145 bytes: left", std::string(6145 - 22 - 12, ' ') + element + "</WindowsRE>",
         std::string(6145 - 22 - 12, ' ') + element + "</WindowsRE>"},
        {"20 bytes: left", "<OemTool state=\"1\"/>", "<OemTool state=\"1\"/>"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, because the file name is fixed.
        const std::wstring folder = dir.File(std::to_wstring(++number));
        Plant(folder + L"\\ReAgent.xml", c.in);
        ::SetFileAttributesW((folder + L"\\ReAgent.xml").c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(ResetReAgentOemTool(folder));
        // The file was made read-only before the call, so the changed cases also show that this
        // attribute does not stop the rewrite.
        EXPECT_EQ(Content(folder + L"\\ReAgent.xml"), c.out);
    }
    // Guards the arithmetic in the table. If the element's length changed, the cases would
    // otherwise drift off the limit unnoticed.
    EXPECT_EQ(cases[1].in.size(), 6144u);
    EXPECT_EQ(cases[2].in.size(), 6145u);
}
