// The extraction dialog's rules: DISM's index listing, the combo entries,
// the bar, the extracted file's name and details, and the dialog's view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "res/TextIds.h"
#include "winre/ExtractionRules.h"

namespace qf {
namespace {

std::wstring T(unsigned number) { return ResourceText::Load(number).Wide(); }

// A /Get-WimInfo listing of the given (name, size) images, numbered from 1,
// in the tool's layout.
std::vector<std::wstring> Listing(const std::vector<std::pair<std::wstring, std::wstring>>& images) {
    std::vector<std::wstring> lines = {L"", L"Deployment Image Servicing and Management tool", L"Version: 10.0.19041.1",
                                       L"", L"Details for image : V:\\sources\\install.wim", L""};
    int index = 1;
    for (const auto& [name, size] : images) {
        lines.push_back(L"Index : " + std::to_wstring(index++));
        lines.push_back(L"Name : " + name);
        lines.push_back(L"Description : " + name);
        lines.push_back(L"Size : " + size + L" bytes");
        lines.push_back(L"");
    }
    lines.push_back(L"The operation completed successfully.");
    return lines;
}

TEST(ExtractionIndexTable, ChoosesTheEditionByItsName) {
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
        int32_t autoIndex;
    };
    const Case cases[] = {
        {"HOME beats an earlier PRO", {L"Windows 10 Pro", L"Windows 10 Home"}, 2},
        {"a later HOME beats an earlier HOME", {L"Windows 10 Home", L"Windows 10 Pro", L"Windows 10 Home"}, 3},
        {"PRO only while nothing is chosen", {L"Windows 10 Pro", L"Windows 10 Pro"}, 1},
        {"the first SERVER", {L"Windows 10 Education", L"Windows Server 2022 Standard",
                              L"Windows Server 2022 Datacenter"}, 2},
        {"an earlier SERVER keeps its place against PRO", {L"Windows Server 2022 Standard", L"Windows 10 Pro"}, 1},
        {"WINDOWS alone: the first entry", {L"Windows 10 Education"}, 1},
        {"Pro N ends neither in PRO nor HOME", {L"Windows 10 Pro N", L"Windows 10 Home N"}, 1},
        {"no WINDOWS: none", {L"Data", L"Backup"}, 0},
        {"HOME without WINDOWS counts for nothing", {L"Data", L"Home"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::wstring, std::wstring>> images;
        for (const std::wstring& name : c.names) images.push_back({name, L"1,024"});
        IndexTable table = ParseIndexTable(Listing(images));
        EXPECT_EQ(table.autoIndex, c.autoIndex) << c.what;
        EXPECT_EQ(table.entries.size(), c.names.size()) << c.what;
    }
}

TEST(ExtractionIndexTable, ReadsNamesInUpperCaseAndSizesInMebibytes) {
    IndexTable table = ParseIndexTable(Listing({{L"Windows 10 Pro", L"1"},
                                                {L"Windows 10 Home", L"15,032,147,520"},
                                                {L"Windows 10 Pro N", L"4,398,046,511,104"},
                                                {L"Windows 10 S", L"1,048,576"},
                                                {L"Windows 10 SE", L"1,048,577"}}));
    ASSERT_EQ(table.entries.size(), 5u);
    EXPECT_EQ(table.entries[0].name, L"WINDOWS 10 PRO");
    EXPECT_EQ(table.entries[0].sizeMiB, 1);          // 1 byte: both divisions round up
    EXPECT_EQ(table.entries[1].sizeMiB, 14336);      // past 4 GiB: 64 bits
    EXPECT_EQ(table.entries[2].sizeMiB, 4194304);    // 4 TiB
    EXPECT_EQ(table.entries[3].sizeMiB, 1);
    EXPECT_EQ(table.entries[4].sizeMiB, 2);
    EXPECT_TRUE(table.windowsSeen);
    EXPECT_EQ(table.autoIndex, 2);
}

TEST(ExtractionIndexTable, TakesEachLineFormAndSkipsEntriesWithoutNumberOrName) {
    const std::vector<std::wstring> lines = {
        L"Index:0\r\n", L"Name:Windows 10 Home\r\n", L"Size:100\r\n",     // number 0
        L"Index:4\r\n", L"Name:\r\n", L"Size:100\r\n",                    // no name
        L"Index:5\r\n", L"Name:Windows 10 Pro\r\n", L"Size:2,097,152\r\n",  // no blanks, CR LF
        L"Index : 7", L"Name :  Two blanks", L"Size : 5",
    };
    IndexTable table = ParseIndexTable(lines);
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].index, 5);
    EXPECT_EQ(table.entries[0].name, L"WINDOWS 10 PRO");
    EXPECT_EQ(table.entries[0].sizeMiB, 2);
    EXPECT_EQ(table.entries[1].index, 7);
    EXPECT_EQ(table.entries[1].name, L" TWO BLANKS");  // only one blank goes
    // The HOME entry had number 0, so PRO is the choice.
    EXPECT_EQ(table.autoIndex, 5);
}

TEST(ExtractionIndexTable, EmptyOrBrokenListingsGiveNoIndex) {
    EXPECT_EQ(ParseIndexTable({}).autoIndex, 0);
    EXPECT_EQ(ParseIndexTable({L"Error: 11", L"An attempt was made to load a program"}).entries.size(), 0u);
    // Lines before the first index line belong to no entry.
    IndexTable table = ParseIndexTable({L"Name : Windows 10 Home", L"Index : 3"});
    EXPECT_TRUE(table.entries.empty());
    EXPECT_EQ(table.autoIndex, 0);
}

TEST(ExtractionCombo, FormatsIndexNameAndGigabytes) {
    const std::wstring format = T(IDS_EXT_FMT_COMBO);
    EXPECT_EQ(ComboText(format, {2, L"WINDOWS 10 HOME", 14336}, true), L"2 - WINDOWS 10 HOME (14.00 GB)*");
    EXPECT_EQ(ComboText(format, {1, L"DATA", 0}, false), L"1 - DATA (0.00 GB)");
    EXPECT_EQ(ComboText(format, {3, L"X", 1536}, false), L"3 - X (1.50 GB)");
}

TEST(ExtractionProgress, MapsEachPhaseOntoItsThirtySteps) {
    struct Case {
        int32_t phase, percent, position;
    };
    const Case cases[] = {
        {15, 0, 5},   {15, 50, 20}, {15, 100, 35}, {10, 0, 35}, {10, 50, 50},  {10, 100, 65},
        {12, 0, 65},  {12, 50, 80}, {12, 100, 95}, {0, 0, 0},   {0, 50, 50},   {0, 100, 100},
        {15, 33, 14},  // truncated, not rounded
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressPosition(c.phase, c.percent), c.position) << c.phase << " " << c.percent;
}

TEST(ExtractionNames, FromTheImageInformationOrTheIndexName) {
    WimInfo x64;
    x64.major = 10, x64.minor = 0, x64.build = 19041, x64.servicePackBuild = 1, x64.servicePackLevel = 0;
    x64.architecture = kWimArchX64;
    WimInfo x86 = x64;
    x86.architecture = kWimArchX86;
    WimInfo neither = x64;
    neither.architecture = kWimArchNeither;
    EXPECT_EQ(ExtractedBaseName(L"C:\\QFWinPE", true, x64, 2, L"HOME"),
              L"C:\\QFWinPE\\Extract_WinRE\\winre_x64_10.0.19041-1.0");
    EXPECT_EQ(ExtractedBaseName(L"C:\\QFWinPE", true, x86, 2, L"HOME"),
              L"C:\\QFWinPE\\Extract_WinRE\\winre_x86_10.0.19041-1.0");
    EXPECT_EQ(ExtractedBaseName(L"C:\\QFWinPE", true, neither, 2, L"HOME"),
              L"C:\\QFWinPE\\Extract_WinRE\\winre_x86_10.0.19041-1.0");
    EXPECT_EQ(ExtractedBaseName(L"C:\\QFWinPE", false, x64, 2, L"WINDOWS 10 HOME"),
              L"C:\\QFWinPE\\Extract_WinRE\\winre_2-WINDOWS 10 HOME");
    // The name comes from the WIM: nothing in it may leave the folder.
    EXPECT_EQ(ExtractedBaseName(L"C:\\P", false, x64, 1, L"..\\..\\EVIL"), L"C:\\P\\Extract_WinRE\\winre_1-.._.._EVIL");
    EXPECT_EQ(SafeFileNamePart(L"A:B/C*D?E\"F<G>H|I\tJ\x7F"), L"A_B_C_D_E_F_G_H_I_J_");
}

TEST(ExtractionNames, SuffixesTheFirstFreeName) {
    const std::wstring base = L"C:\\P\\Extract_WinRE\\winre_x64_10.0.19041-1.0";
    std::set<std::wstring> present;
    auto exists = [&](const std::wstring& p) { return present.count(p) != 0; };
    EXPECT_EQ(ExtractedFileName(base, exists), base + L".wim");
    present.insert(base + L".wim");
    EXPECT_EQ(ExtractedFileName(base, exists), base + L"_01.wim");
    present.insert(base + L"_01.wim");
    present.insert(base + L"_03.wim");
    EXPECT_EQ(ExtractedFileName(base, exists), base + L"_02.wim");
    for (int i = 2; i <= 99; ++i) present.insert(base + (i < 10 ? L"_0" : L"_") + std::to_wstring(i) + L".wim");
    EXPECT_EQ(ExtractedFileName(base, exists), base + L"_99.wim");  // all taken: the last is overwritten
    EXPECT_EQ(DetailsFileName(base + L"_99.wim"), base + L"_99.txt");
    EXPECT_EQ(DetailsFileName(L"C:\\a.b\\winre"), L"C:\\a.b\\winre.txt");
}

TEST(ExtractionDetails, FileBytesAreUtf8WithCrLf) {
    WimInfo info;
    info.major = 10, info.minor = 0, info.build = 19041, info.servicePackBuild = 1, info.servicePackLevel = 0;
    info.architecture = kWimArchX64;
    std::wstring text = DetailsText(L"C:\\QFWinPE\\Extract_WinRE\\winre_x64_10.0.19041-1.0.wim",
                                    L"C:\\media\\win10 \u00e9.iso", 2, L"WINDOWS 10 HOME", info, T);
    EXPECT_EQ(BuildTextBytes(text),
              "Extracted WinRE WIM Details:\r\n"
              "\r\n"
              "           File: C:\\QFWinPE\\Extract_WinRE\\winre_x64_10.0.19041-1.0.wim\r\n"
              "    Source File: C:\\media\\win10 \xc3\xa9.iso\r\n"
              "   Source Index: 2 - WINDOWS 10 HOME\r\n"
              "        Version: 10.0.19041\r\n"
              "   Service Pack: 1.0\r\n"
              "   Architecture: x64\r\n"
              "\r\n");
}

TEST(ExtractionPaths, WorkFolderSourceKindAndVolumePaths) {
    EXPECT_EQ(ExtractionWorkFolder(L"T:\\Work\\", L"C:\\QFWinPE"), L"T:\\Work");
    EXPECT_EQ(ExtractionWorkFolder(L"T:\\Work", L"C:\\QFWinPE"), L"T:\\Work");
    EXPECT_EQ(ExtractionWorkFolder(L"T:\\", L"C:\\QFWinPE"), L"T:");
    EXPECT_EQ(ExtractionWorkFolder(L"Work", L"C:\\QFWinPE"), L"C:\\QFWinPE");
    EXPECT_EQ(ExtractionWorkFolder(L"\\\\server\\share", L"C:\\QFWinPE"), L"C:\\QFWinPE");
    EXPECT_EQ(ExtractionWorkFolder(L"", L"C:\\QFWinPE"), L"C:\\QFWinPE");

    EXPECT_TRUE(IsWimSource(L"D:\\sources\\install.WIM"));
    EXPECT_TRUE(IsWimSource(L"D:\\install.esd"));
    EXPECT_FALSE(IsWimSource(L"D:\\win10.iso"));
    EXPECT_FALSE(IsWimSource(L"D:\\install.wim.iso"));

    const std::wstring volume = L"\\\\?\\Volume{00000000-0000-0000-0000-000000000056}\\";
    EXPECT_EQ(BelowVolume(volume, L"sources\\install.wim"),
              L"\\\\?\\Volume{00000000-0000-0000-0000-000000000056}\\sources\\install.wim");
    EXPECT_EQ(BelowVolume(L"V:", L"\\sources\\install.esd"), L"V:\\sources\\install.esd");
    std::wstring v, rest;
    ASSERT_TRUE(SplitVolumePath(volume + L"sources\\install.wim", v, rest));
    EXPECT_EQ(v, volume);
    EXPECT_EQ(rest, L"sources\\install.wim");
    EXPECT_FALSE(SplitVolumePath(L"V:\\sources\\install.wim", v, rest));
    EXPECT_FALSE(SplitVolumePath(L"\\\\?\\Volume{broken", v, rest));
}

class ExtractionViewTest : public ::testing::Test {
protected:
    ExtractionTexts texts{L"Canceled. Please wait...", L"Waiting..."};
    ExtractionView view;

    ViewEffect Note(int32_t kind, int32_t code, const std::wstring& text = {}, int32_t position = 0,
                    int32_t range = 100) {
        return ApplyNote(view, kind, code, text, position, range, texts);
    }
};

TEST_F(ExtractionViewTest, IndexNamesArrive) {
    BeginIndexRead(view);
    EXPECT_FALSE(view.browseEnabled);
    EXPECT_FALSE(view.comboEnabled);
    Note(0, 0, L"Mounting ISO file");
    EXPECT_EQ(view.status, L"Mounting ISO file");
    ViewEffect effect = Note(2, kExtractIndexNames, L"INDEX_NAMES_COMPLETE");
    EXPECT_TRUE(effect.joinWorker);
    EXPECT_TRUE(effect.fillCombo);
    EXPECT_TRUE(view.browseEnabled);
    EXPECT_EQ(view.status, L"Mounting ISO file");  // the code-10 text is no status
}

TEST_F(ExtractionViewTest, EachFinishedCodeOfBothPhases) {
    struct Case {
        int phase;
        int32_t code;
        int barState;
        bool browse, join;
    };
    const Case cases[] = {
        {1, kExtractSuccess, kBarNormal, false, true}, {1, kExtractAborted, kBarError, false, false},
        {1, kExtractFailed, kBarError, false, false},  {1, kExtractWarnings, kBarPaused, false, false},
        {0, kExtractFailed, kBarError, true, false},   {0, kExtractAborted, kBarError, true, false},
    };
    for (const Case& c : cases) {
        view = ExtractionView{};
        if (c.phase == 0) BeginIndexRead(view);
        else BeginExtraction(view);
        Note(1, 15, {}, 40);
        ViewEffect effect = Note(2, c.code, L"the end");
        EXPECT_EQ(view.barPosition, 100) << c.code;
        EXPECT_EQ(view.status, L"the end");
        EXPECT_EQ(view.barState, c.barState) << c.code;
        EXPECT_EQ(view.browseEnabled, c.browse) << c.phase << " " << c.code;
        EXPECT_EQ(effect.joinWorker, c.join) << c.code;
        EXPECT_TRUE(view.closeEnabled);
        EXPECT_FALSE(view.closeReadsCancel);
    }
}

TEST_F(ExtractionViewTest, ExtractionShowsProgressDetailsAndLocksClose) {
    BeginExtraction(view);
    EXPECT_TRUE(view.closeReadsCancel);
    EXPECT_FALSE(view.extractVisible);
    EXPECT_FALSE(view.browseEnabled);
    Note(1, 0, {}, 5);
    EXPECT_EQ(view.barPosition, 5);
    Note(1, 15, {}, 50);
    EXPECT_EQ(view.barPosition, 20);
    Note(kExtractNoteInformation, 0, L"Windows install.wim exported.");
    EXPECT_TRUE(view.detailsEnabled);
    EXPECT_EQ(view.barState, kBarNormal);
    Note(kExtractNoteWarning, 0, L"Warning: x");
    EXPECT_EQ(view.barState, kBarPaused);
    Note(kExtractNoteError, 0, L"Error: y");
    EXPECT_EQ(view.barState, kBarError);
    EXPECT_EQ(view.details, L"Windows install.wim exported.\r\nWarning: x\r\nError: y\r\n");
    Note(kExtractNoteControl, 0, L"DisableCancel");
    EXPECT_TRUE(view.closeEnabled);  // only code 1 locks it
    Note(kExtractNoteControl, 1, L"DisableCancel");
    EXPECT_FALSE(view.closeEnabled);
}

TEST_F(ExtractionViewTest, CancelAnsweredNoLeavesTheWorkGoingOn) {
    BeginExtraction(view);
    Note(0, 0, L"Exporting");
    BeginCancelQuestion(view);
    // The worker reaches its checkpoint while the question is open: no reply yet.
    ViewEffect asked = ApplyRequest(view, kExtractCheckpoint, texts);
    EXPECT_EQ(asked.reply, 0);
    EXPECT_EQ(view.status, L"Waiting...");
    ViewEffect answered = EndCancelQuestion(view, false, kCheckpointMarker, texts);
    EXPECT_EQ(answered.reply, 1);
    EXPECT_FALSE(view.cancelRequested);
    EXPECT_FALSE(view.cancelQuestionOpen);
    EXPECT_EQ(view.barState, kBarNormal);
    // Without an open question the checkpoint is answered at once.
    EXPECT_EQ(ApplyRequest(view, kExtractCheckpoint, texts).reply, 1);
}

TEST_F(ExtractionViewTest, CancelAnsweredYes) {
    BeginExtraction(view);
    Note(0, 0, L"Exporting");
    BeginCancelQuestion(view);
    ViewEffect answered = EndCancelQuestion(view, true, 0, texts);
    EXPECT_EQ(answered.reply, 0);  // the worker is not waiting: its cancel flag does the rest
    EXPECT_TRUE(view.cancelRequested);
    EXPECT_EQ(view.barState, kBarError);
    EXPECT_EQ(view.status, L"Canceled. Please wait...\nExporting");
    Note(0, 0, L"Mounting");
    EXPECT_EQ(view.status, L"Canceled. Please wait...\nMounting");
}

TEST_F(ExtractionViewTest, CancelAnsweredYesAtAnOpenCheckpoint) {
    BeginExtraction(view);
    BeginCancelQuestion(view);
    ApplyRequest(view, kExtractCheckpoint, texts);
    ViewEffect answered = EndCancelQuestion(view, true, kCheckpointMarker, texts);
    EXPECT_EQ(answered.reply, 2);
    // A Retry/Cancel question waits with its own marker, never answered here.
    BeginCancelQuestion(view);
    EXPECT_EQ(EndCancelQuestion(view, true, kRetryCancelMarker, texts).reply, 0);
    EXPECT_TRUE(ApplyRequest(view, kExtractRetryCancel, texts).showRetryCancel);
}

}  // namespace
}  // namespace qf
