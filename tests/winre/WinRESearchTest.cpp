/*
 * Checks the search for WinRE images and the copying of a found image into the backup folder. The
 * first tests pass plain values to the rules for roots, depth, names, copy numbers and dialog
 * state, without touching the disk. The later ones run the folder walk and the copy worker on real
 * files, on the test's own thread, with a WorkerState whose window collects what is posted. Those
 * results can be read only after the window has been drained. The log path and the search counters
 * are shared by the whole process, so they are set or reset before a run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "res/TextIds.h"
#include "support/TestFiles.h"
#include "winre/PostedRecords.h"
#include "winre/WinRESearch.h"
#include "winre/WinRESearchRules.h"

namespace qf {
namespace {

TEST(WinRESearchRoots, LettersThenVolumesWithoutPaths) {
    // A, C, E, N (network), Z (network).
    const uint32_t mask = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 13) | (1u << 25);
    auto type = [](wchar_t letter) { return letter == L'N' || letter == L'Z' ? kDriveRemote : 3; };
    const std::vector<SearchVolume> volumes = {
        {L"\\\\?\\Volume{1}\\", {L"C:\\"}},
        {L"\\\\?\\Volume{2}\\", {}},
        {L"\\\\?\\Volume{3}\\", {L"C:\\Mount\\"}},
        {L"\\\\?\\Volume{4}\\", {}},
    };
    EXPECT_EQ(SearchRoots(mask, type, volumes, false),
              (std::vector<std::wstring>{L"A:\\", L"C:\\", L"E:\\", L"\\\\?\\Volume{2}\\", L"\\\\?\\Volume{4}\\"}));
    // Network drives take their place in letter order, ahead of the volumes, and do not go to the
    // end of the list.
    EXPECT_EQ(SearchRoots(mask, type, volumes, true),
              (std::vector<std::wstring>{L"A:\\", L"C:\\", L"E:\\", L"N:\\", L"Z:\\", L"\\\\?\\Volume{2}\\",
                                         L"\\\\?\\Volume{4}\\"}));
    EXPECT_TRUE(SearchRoots(0, type, {}, true).empty());
}

// A folder's subfolders are entered while its depth is below the limit in force. That limit is the
// given one, or none for 0. Under the Windows folder it is 3, and under certain large folders
// there it is 1.
TEST(WinRESearchDepth, LimitsInsideAndOutsideWindows) {
    const std::wstring w = L"C:\\Windows";
    struct Case {
        const wchar_t* folder;
        // The depth is handed in and not counted from the path, which lets one row give WinSxS a
        // depth of 0. A drive root has depth 0.
        int limit, depth;
        bool descend;
    };
    const Case cases[] = {
        {L"C:\\", 4, 0, true},
        {L"C:\\Windows", 4, 1, true},
        {L"C:\\Windows\\System32", 4, 2, true},
        {L"C:\\Windows\\System32\\Recovery", 4, 3, false},  // listed, not entered: depth 3 of 3
        {L"C:\\Windows\\System32\\Recovery", 0, 3, false},  // the Windows limit holds without L
        {L"C:\\Windows\\WinSxS", 4, 2, false},
        {L"c:\\windows\\winsxs", 0, 2, false},
        {L"C:\\Windows\\SysWOW64", 4, 2, false},
        {L"C:\\Windows\\Installer", 4, 2, false},
        {L"C:\\Windows\\SystemApps", 4, 2, false},
        {L"C:\\Windows\\SystemResources", 4, 2, false},
        {L"C:\\Windows\\INF", 4, 2, false},
        {L"C:\\Windows\\WinSxS", 4, 0, true},  // 0 < 1
        {L"C:\\Windows.old", 4, 1, true},      // counts as Windows
        {L"C:\\Windows.old\\a\\b", 4, 3, false},
        {L"C:\\Windows.old\\WinSxS", 4, 2, true},  // the shallow folders are those of W itself
        {L"E:\\a\\b\\c", 4, 3, true},
        {L"E:\\a\\b\\c\\d", 4, 4, false},
        {L"E:\\a\\b\\c\\d", 0, 4, true},
        {L"E:\\a\\b\\c\\d\\e", 0, 5, true},
        {L"E:\\a\\b\\c\\d\\e", 4, 5, false},
        {L"N:\\", 1, 0, true},
        {L"N:\\x", 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescendAllowed(c.folder, w, c.limit, c.depth), c.descend)
            << testing::PrintToString(std::wstring(c.folder)) << " L " << c.limit << " d " << c.depth;
    // The limit of 1 also holds for folders below WinSxS, not just for WinSxS itself.
    EXPECT_EQ(EffectiveLimit(L"C:\\Windows\\WinSxS\\amd64_x", w, 4), 1);
    // The whole Windows path must begin the folder's path. Another drive does not match, and
    // neither does C:\Win, which is merely the start of it.
    EXPECT_EQ(EffectiveLimit(L"D:\\Windows", w, 4), 4);
    EXPECT_EQ(EffectiveLimit(L"C:\\Win", w, 4), 4);
}

TEST(WinRESearchDepth, SubfoldersEntered) {
    // The Windows values of FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_REPARSE_POINT.
    const uint32_t dir = 0x10, reparse = 0x400;
    const std::wstring p997(997, L'p');
    EXPECT_TRUE(EnterSubfolder(L"C:\\", L"a", dir));
    EXPECT_FALSE(EnterSubfolder(L"C:\\", L"a", 0x20));
    // A junction or directory link can lead back to a parent folder, and following it could make
    // the walk go round in circles.
    EXPECT_FALSE(EnterSubfolder(L"C:\\", L"loop", dir | reparse));
    EXPECT_FALSE(EnterSubfolder(L"C:\\", L".", dir));
    EXPECT_FALSE(EnterSubfolder(L"C:\\", L"..", dir));
    // The length is counted as parent plus name, 997 + 3, without the backslash that will join
    // them. 1000 is the last length accepted.
    EXPECT_TRUE(EnterSubfolder(p997, L"abc", dir));    // 1000
    EXPECT_FALSE(EnterSubfolder(p997, L"abcd", dir));  // 1001
    // A drive root already ends in a backslash; adding another would put a doubled one into the
    // paths found.
    EXPECT_EQ(PathSeparator(L"C:\\"), L"");
    EXPECT_EQ(PathSeparator(L"C:\\a"), L"\\");
}

TEST(WinRESearchNames, PatternsAndMatching) {
    EXPECT_EQ(SearchPatterns(false), std::vector<std::wstring>{L"winre.wim"});
    // The order counts: within a folder the walk reports the winre matches before the boot
    // matches.
    EXPECT_EQ(SearchPatterns(true), (std::vector<std::wstring>{L"winre*.wim", L"boot*.wim"}));
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    };
    // Matching ignores case, and the pattern has to cover the whole name. A star may stand for
    // nothing, as in WinRE.wim, or for text that looks like the ending: in boot.wim.wim it takes
    // the first ".wim". boot.wimx must fail here, although a Windows file search can return such a
    // name through its short 8.3 form.
    const Case cases[] = {
        {L"winre.wim", L"WINRE.WIM", true},   {L"winre.wim", L"Winre.wim", true},
        {L"winre.wim", L"winre1.wim", false}, {L"winre*.wim", L"winre1.wim", true},
        {L"winre*.wim", L"WinRE.wim", true},  {L"winre*.wim", L"winre.wim.bak", false},
        {L"winre*.wim", L"xwinre.wim", false}, {L"boot*.wim", L"bootmgr", false},
        {L"boot*.wim", L"boot.wimx", false},  {L"boot*.wim", L"BOOT_1.WIM", true},
        {L"boot*.wim", L"boot.wim.wim", true}, {L"boot*.wim", L"boot", false},
        {L"*", L"", true},                    {L"w?nre.wim", L"winre.wim", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.match)
            << testing::PrintToString(std::wstring(c.pattern)) << " " << testing::PrintToString(std::wstring(c.name));
}

TEST(WinRESearchCopy, NumberAndPaths) {
    // The lowest free number wins, so 1 to 3 taken gives 4, while 2 alone taken gives 1: gaps are
    // filled.
    std::set<int> present = {1, 2, 3};
    CopyNumber n = ChooseCopyNumber([&](int i) { return present.count(i) != 0; });
    EXPECT_EQ(n.number, 4);
    EXPECT_FALSE(n.reused);
    present = {2};
    EXPECT_EQ(ChooseCopyNumber([&](int i) { return present.count(i) != 0; }).number, 1);
    // With every number taken, 999 is handed out again. The reused flag tells the caller that a
    // file already stands there.
    CopyNumber all = ChooseCopyNumber([](int) { return true; });
    EXPECT_EQ(all.number, 999);
    EXPECT_TRUE(all.reused);
    EXPECT_EQ(CopyPath(L"C:\\QFWinPE", 4, L".txt"), L"C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_004.txt");
    EXPECT_EQ(CopyPath(L"C:\\QFWinPE", 999, L".wim"), L"C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_999.wim");

    // Case is ignored and deeper subfolders count as inside. The folder itself does not, nor does
    // WinRE_Backup2, so the prefix must be followed by a backslash.
    EXPECT_TRUE(InBackupFolder(L"c:\\qfwinpe\\winre_backup\\winre.wim", L"C:\\QFWinPE"));
    EXPECT_TRUE(InBackupFolder(L"C:\\QFWinPE\\WinRE_Backup\\old\\x.wim", L"C:\\QFWinPE"));
    EXPECT_FALSE(InBackupFolder(L"C:\\QFWinPE\\WinRE_Backup", L"C:\\QFWinPE"));
    EXPECT_FALSE(InBackupFolder(L"C:\\QFWinPE\\WinRE_Backup2\\winre.wim", L"C:\\QFWinPE"));
    EXPECT_FALSE(InBackupFolder(L"D:\\QFWinPE\\WinRE_Backup\\winre.wim", L"C:\\QFWinPE"));
}

// One record for the branches of the program list. Ostrane has version text without the found flag
// and is still printed with its version. Brindle has the flag but zeros for numbers, and gives
// "Found, unknown version". Coppice and Varnum are left at their defaults and come out as "Not
// found".
WimDetails DetailedRecord(int programListResult) {
    WimDetails d;
    d.typeText = L"QFWinRE x64";
    d.versionText = L"10.0.19041.1";
    d.servicePackText = L"build 1, level 0";
    d.architectureText = L"x64";
    d.programListResult = programListResult;
    d.programs[kImageCorvane] = {true, 3, 6, 1, 0, L"3.6.1.0"};
    d.programs[kImageOstrane] = {false, 0, 2, 5, 0, L"2.5"};  // version from p2 and p3
    d.programs[kImageBrindle] = {true, 0, 0, 0, 0, L""};
    d.programs[kImageQFLauncher] = {true, 1, 31, 0, 0, L"1.31.0.0"};
    return d;
}

TEST(WinRESearchCopy, DetailsFileByListResult) {
    const std::wstring head =
        L"WinRE WIM Details:\n\n"
        L"           File: C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_001.wim\n"
        L"Source Location: E:\\Images\\winre.wim\n"
        L"           Type: QFWinRE x64\n"
        L"        Version: 10.0.19041.1\n"
        L"   Service Pack: build 1, level 0\n"
        L"   Architecture: x64\n"
        L"\nQuillfen Program Versions:\n\n";
    const std::wstring dest = L"C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_001.wim", src = L"E:\\Images\\winre.wim";
    // The list result decides what follows the heading: 0 prints the programs, 11 says that the
    // list is not supported, and 9 prints an error. The same record is used throughout, so its
    // program entries must be ignored for the last two.
    EXPECT_EQ(CopyDetailsText(DetailedRecord(0), dest, src, Text),
              head + L"Corvane: 3.6.1.0\n"
                     L"          Ostrane: 2.5\n"
                     L"         Brindle: Found, unknown version\n"
                     L"            Coppice: Not found\n"
                     L"           Varnum: Not found\n"
                     L"       QFLauncher: 1.31.0.0\n");
    EXPECT_EQ(CopyDetailsText(DetailedRecord(11), dest, src, Text), head + L"(unknown, not supported)\n");
    EXPECT_EQ(CopyDetailsText(DetailedRecord(9), dest, src, Text), head + L"Error\n");
    // On disk: UTF-8 without a signature, CR LF.
    std::string bytes = BuildTextBytes(CopyDetailsText(DetailedRecord(9), dest, src, Text));
    // 22 bytes are the 18 characters of the heading and two line ends. A UTF-8 signature would put
    // three bytes in front and break the match.
    EXPECT_EQ(bytes.substr(0, 22), "WinRE WIM Details:\r\n\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "Error\r\n");
}

TEST(WinRESearchDialogModel, ViewMenuAndOutcome) {
    struct Case {
        SearchDialogState state;
        unsigned search, close;
        bool enabled, use, copyShown;
    };
    // The first flag turns Search into Stop. The second turns Close into Cancel, disables the
    // controls and shows the copy. The third allows Use, unless the second is set.
    const Case cases[] = {
        {{false, false, false}, IDS_WRS_SEARCH, IDS_WRS_CLOSE, true, false, false},
        {{false, false, true}, IDS_WRS_SEARCH, IDS_WRS_CLOSE, true, true, false},
        {{true, false, true}, IDS_WRS_STOP, IDS_WRS_CLOSE, true, true, false},
        {{false, true, true}, IDS_WRS_SEARCH, IDS_WRS_CANCEL, false, false, true},
    };
    for (const Case& c : cases) {
        SearchDialogView v = SearchDialogViewOf(c.state);
        EXPECT_EQ(v.searchText, c.search);
        EXPECT_EQ(v.closeText, c.close);
        EXPECT_EQ(v.searchEnabled, c.enabled);
        EXPECT_EQ(v.listEnabled, c.enabled);
        EXPECT_EQ(v.optionsEnabled, c.enabled);
        EXPECT_EQ(v.useEnabled, c.use);
        EXPECT_EQ(v.copyShown, c.copyShown);
    }

    const std::wstring program = L"C:\\QFWinPE", outside = L"E:\\winre.wim",
                       inside = L"C:\\QFWinPE\\WinRE_Backup\\winre.wim";
    // Returns the greyed states as a pair, use first and copy second. A running search or copy
    // greys both; a file already in the backup folder greys the copy alone.
    auto menu = [&](bool s, bool c, const std::wstring& p) {
        SearchMenuState m = SearchMenuOf(s, c, p, program);
        return std::pair{m.useGreyed, m.copyGreyed};
    };
    EXPECT_EQ(menu(false, false, outside), std::pair(false, false));
    EXPECT_EQ(menu(false, false, inside), std::pair(false, true));
    EXPECT_EQ(menu(true, false, outside), std::pair(true, true));
    EXPECT_EQ(menu(false, true, outside), std::pair(true, true));

    const std::wstring done = L"Copy completed", failed = L"Error: Unable to copy WinRE WIM file.";
    CopyOutcome adopted = CopyOutcomeOf(1, done, true, Text);
    EXPECT_TRUE(adopted.adopt);
    EXPECT_EQ(adopted.message, IDS_WRS_COPY_ADOPTED);
    EXPECT_EQ(adopted.caption, IDS_WRS_CAPTION_COPY);
    CopyOutcome plain = CopyOutcomeOf(1, done, false, Text);
    EXPECT_FALSE(plain.adopt);
    EXPECT_EQ(plain.message, IDS_WRS_COPY_DONE);
    // A cancelled copy has code 2 but still carries the text "Copy completed", just as the worker
    // posts it. Code and text together therefore separate a cancel from a failure.
    CopyOutcome canceled = CopyOutcomeOf(2, done, true, Text);
    EXPECT_FALSE(canceled.adopt);
    EXPECT_EQ(canceled.message, IDS_WRS_COPY_CANCELED);
    CopyOutcome failure = CopyOutcomeOf(2, failed, true, Text);
    EXPECT_FALSE(failure.adopt);
    // No message id for a failure: 0 leaves the caller without one of the fixed messages.
    EXPECT_EQ(failure.message, 0u);

    // Two stages share one bar, and the second starts at 100: stage 2 at 40 stands at 140.
    EXPECT_EQ(CopyBarPosition(1, 40), 40);
    EXPECT_EQ(CopyBarPosition(2, 40), 140);
    // The widths fit shares of 573 cut down to whole pixels: 0.18 gives 103.14, 0.16 gives 91.68
    // and 0.44 gives 252.12. Version shows that they are not rounded, being 91 and not 92.
    // Together they take 572, so the columns stay within the width.
    SearchColumns widths = SearchColumnWidths(600, 17);
    EXPECT_EQ(widths.file, 126);  // 573 * 0.22 = 126.06
    EXPECT_EQ(widths.type, 103);
    EXPECT_EQ(widths.version, 91);
    EXPECT_EQ(widths.location, 252);

    // A file whose details could not be filled in still gets a row, with placeholders for type and
    // version.
    WimDetails bare;
    bare.fileName = L"winre.wim";
    bare.folder = L"E:\\Broken";
    SearchRow row = SearchRowOf(bare, Text);
    EXPECT_EQ(row.file, L"winre.wim");
    EXPECT_EQ(row.type, L"(unknown)");
    EXPECT_EQ(row.version, L"(unknown)");
    EXPECT_EQ(row.location, L"E:\\Broken");
}

// CreateDirectoryW makes one level at a time, so parents have to be made first. A failed ASSERT
// leaves this helper only; the calling test goes on.
void MakeFolder(const std::wstring& path) { ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)) << path.size(); }

// The folder walk over a real tree, details off: patterns in their order
// within a folder, then the subfolders, and the depth limit.
TEST(WinRESearchWalk, OneListingServesThePatternsAndTheDescent) {
    test::TempDir dir;
    const std::wstring root = dir.Path();
    // The folder boot.wim matches a search pattern by name, but must be walked as a folder and not
    // reported as an image.
    for (const wchar_t* f : {L"\\a", L"\\a\\b", L"\\a\\b\\c", L"\\boot.wim"}) MakeFolder(root + f);  // a folder named boot.wim
    for (const wchar_t* f : {L"\\boot.wim\\x.txt", L"\\boot_2.wim", L"\\WinRE1.WIM", L"\\winre.wim", L"\\bootmgr",
                             L"\\a\\winre.wim", L"\\a\\b\\winre.wim", L"\\a\\b\\c\\winre.wim"})
        test::WriteBytes(root + f, "x");

    struct Run {
        SearchOptions options;
        std::vector<std::wstring> found;
    };
    auto limited = [](int value, bool alternates) {
        SearchOptions o;
        o.limitDepth = value != 0;
        o.limitValue = value;
        // The planted files hold one byte and are no real images. Without details they are not
        // opened for reading, and the records must come back marked notYetRead.
        o.loadDetails = false;
        o.alternates = alternates;
        return o;
    };
    // The root has depth 0. With limit 2, a\b at depth 2 is still listed but its subfolder c is
    // not entered; with limit 1 the walk ends with the files of a.
    const Run runs[] = {
        {limited(0, false), {L"\\winre.wim", L"\\a\\winre.wim", L"\\a\\b\\winre.wim", L"\\a\\b\\c\\winre.wim"}},
        {limited(2, false), {L"\\winre.wim", L"\\a\\winre.wim", L"\\a\\b\\winre.wim"}},
        // The two winre names come in listing order, which the file system chooses.
        {limited(1, true), {L"\\WinRE1.WIM", L"\\winre.wim", L"\\boot_2.wim", L"\\a\\winre.wim"}},
    };
    for (const Run& run : runs) {
        test::PostedRecords window;
        WorkerState state;
        state.window = window.Handle();
        // The counters belong to the process. Resetting them for each run makes the check after
        // the loop speak of the last run alone.
        WinRESearchCounters().Reset();
        SearchRoot(state, root, run.options);
        window.Drain();
        std::vector<std::wstring> found;
        for (const WimDetails& d : window.found) {
            found.push_back(d.fullPath.substr(root.size()));
            EXPECT_EQ(d.fullPath, d.folder + L"\\" + d.fileName);
            EXPECT_TRUE(d.notYetRead);
        }
        // Both names match the same pattern, so either order is right. The pair is put into the
        // order of the table before comparing.
        if (run.options.alternates && found.size() == 4 && found[0] == L"\\winre.wim") std::swap(found[0], found[1]);
        EXPECT_EQ(found, run.found) << run.options.limitValue;
        ASSERT_FALSE(window.notes.empty());
        EXPECT_EQ(window.notes[0].kind, kNoteProgress);  // the root's note
        EXPECT_EQ(window.notes[0].range, 1);
    }
    EXPECT_EQ(WinRESearchCounters().folders.load(), 3);  // limit 1: the root, a and the folder boot.wim
}

// The copy worker run on the test's thread with its notes collected.
class CopyRun {
public:
    // The log path is shared by the process, so the CopyRun built last decides where the worker
    // writes. Two of them on one program folder use the same log.
    explicit CopyRun(const std::wstring& program) : program_(program) {
        log_ = program + L"\\log.txt";
        BuildLog::SetPath(log_);
        BuildLog::SetSettings(LogSettings{});
    }
    void Run(const std::wstring& source, bool cancel = false) {
        WorkerState state;
        state.window = window.Handle();
        // Cancelling before the worker starts makes the outcome certain, with no race against the
        // speed of the copy.
        if (cancel) state.RequestCancel();
        // The request is handed over as a raw pointer. The worker has to take it out of the state,
        // which the check for null after the run confirms.
        auto* request = new CopyRequest;
        request->details.fullPath = source;
        // 11 makes the details file end in "(unknown, not supported)", so its last lines are known
        // without a real image.
        request->details.programListResult = 11;
        request->programFolder = program_;
        state.parameter = request;
        WimCopyWorker(state);
        EXPECT_EQ(state.parameter, nullptr);
        window.Drain();
        // Guards the call of back() below, which is undefined on an empty vector.
        ASSERT_FALSE(window.notes.empty());
        last = window.notes.back();
    }
    std::string Log() const { return test::ReadBytes(log_); }
    bool SawProgress(int code) const {
        for (const ProgressNote& n : window.notes)
            if (n.kind == kNoteProgress && n.code == code) return true;
        return false;
    }

    test::PostedRecords window;
    ProgressNote last;

private:
    std::wstring program_, log_;
};

// The odd length leaves a partial last block for a copy made in blocks of a power of two. i * 7
// alone repeats every 256 bytes; adding i / 4096 makes neighbouring 4096-byte blocks differ, so a
// block written in the place of its neighbour shows up.
std::string SourceBytes() {
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    return bytes;
}

TEST(WinRESearchCopyWorker, NextNumberWithDetailsOrNothingWhenCanceled) {
    test::TempDir dir;
    const std::wstring program = dir.Path(), backup = program + L"\\WinRE_Backup";
    const std::wstring source = program + L"\\winre.wim";
    test::WriteBytes(source, SourceBytes());
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY);
    MakeFolder(backup);
    // Numbers 1 to 3 are taken, so the copy must become number 4 and leave these files alone.
    for (int n = 1; n <= 3; ++n) test::WriteBytes(CopyPath(program, n, L".wim"), "old");

    CopyRun copy(program);
    copy.Run(source);
    const std::wstring dest = CopyPath(program, 4, L".wim");
    EXPECT_EQ(copy.last.kind, kNoteFinished);
    EXPECT_EQ(copy.last.code, 1);
    EXPECT_EQ(copy.last.text, L"Copy completed");
    EXPECT_EQ(copy.last.detail, dest);
    EXPECT_TRUE(copy.SawProgress(1));
    EXPECT_TRUE(copy.SawProgress(2));
    EXPECT_EQ(test::ReadBytes(dest), SourceBytes());
    EXPECT_EQ(::GetFileAttributesW(dest.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);  // the source's is not kept
    std::string txt = test::ReadBytes(CopyPath(program, 4, L".txt"));
    std::string expectedEnd = "\r\nQuillfen Program Versions:\r\n\r\n(unknown, not supported)\r\n";
    EXPECT_EQ(txt.substr(0, 22), "WinRE WIM Details:\r\n\r\n");
    // Without this check the subtraction below could wrap round, since sizes are unsigned.
    ASSERT_GT(txt.size(), expectedEnd.size());
    EXPECT_EQ(txt.substr(txt.size() - expectedEnd.size()), expectedEnd);
    std::string log = copy.Log();
    EXPECT_NE(log.find("Copying WinRE WIM file"), std::string::npos);
    EXPECT_NE(log.find("Compare started"), std::string::npos);

    // Number 4 exists by now, so this run would have made number 5. Neither the image nor its text
    // file may remain.
    CopyRun canceled(program);
    canceled.Run(source, true);
    EXPECT_EQ(canceled.last.code, 2);
    EXPECT_EQ(canceled.last.text, L"Copy completed");
    EXPECT_FALSE(test::Exists(CopyPath(program, 5, L".wim")));
    EXPECT_FALSE(test::Exists(CopyPath(program, 5, L".txt")));
    EXPECT_NE(canceled.Log().find("Deleting copied WinRE WIM file (copy canceled)"), std::string::npos);
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Number 999 is reused when all are taken; it may be the adopted source,
// so a failed or cancelled copy must leave it as it was.
TEST(WinRESearchCopyWorker, Number999ReplacedOnlyByAVerifiedCopy) {
    test::TempDir dir;
    const std::wstring program = dir.Path();
    const std::wstring source = program + L"\\winre.wim";
    test::WriteBytes(source, SourceBytes());
    MakeFolder(program + L"\\WinRE_Backup");
    // Fills the whole range, which forces the reuse of 999.
    for (int n = 1; n <= 999; ++n) test::WriteBytes(CopyPath(program, n, L".wim"), "old");
    const std::wstring last = CopyPath(program, 999, L".wim");
    ::SetFileAttributesW(last.c_str(), FILE_ATTRIBUTE_READONLY);

    CopyRun canceled(program);
    canceled.Run(source, true);
    EXPECT_EQ(canceled.last.code, 2);
    EXPECT_EQ(test::ReadBytes(last), "old");
    // The new image goes to a .tmp file beside the old one, so a cancelled run must remove that
    // file as well as spare the old image.
    EXPECT_FALSE(test::Exists(CopyPath(program, 999, L".tmp")));

    CopyRun copy(program);
    copy.Run(source);
    EXPECT_EQ(copy.last.code, 1);
    EXPECT_EQ(copy.last.detail, last);
    // The old file was read-only, and that must not prevent a verified copy from replacing it.
    EXPECT_EQ(test::ReadBytes(last), SourceBytes());
    EXPECT_FALSE(test::Exists(CopyPath(program, 999, L".tmp")));
    EXPECT_TRUE(test::Exists(CopyPath(program, 999, L".txt")));
}

TEST(WinRESearchCopyWorker, FailureReportsTheSystemError) {
    test::TempDir dir;
    const std::wstring program = dir.Path();
    const std::wstring source = program + L"\\winre.wim";
    test::WriteBytes(source, "wim");
    // A file has the folder's name, so the folder cannot be made and a path below it does not
    // resolve. Windows reports that as ERROR_PATH_NOT_FOUND, the 0x3 expected in the log.
    test::WriteBytes(program + L"\\WinRE_Backup", "a file where the folder belongs");
    CopyRun copy(program);
    copy.Run(source);
    EXPECT_EQ(copy.last.kind, kNoteFinished);
    EXPECT_EQ(copy.last.code, 2);
    // The note carries the plain message, while the path and the error code appear in the log.
    EXPECT_EQ(copy.last.text, L"Error: Unable to copy WinRE WIM file.");
    std::string log = copy.Log();
    EXPECT_NE(log.find("Error: Unable to copy WinRE WIM file. ("), std::string::npos) << log;
    EXPECT_NE(log.find("winre.wim, 0x3)"), std::string::npos) << log;
}

}  // namespace
}  // namespace qf
