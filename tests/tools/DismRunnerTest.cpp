#include <gtest/gtest.h>

#include <algorithm>

#include "ToolsTestSupport.h"
#include "tools/DismSession.h"
#include "tools/ImagePrograms.h"

using namespace qf;
using namespace qf::test;

namespace {

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class DismRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);
        ASSERT_EQ(session.Mode(), kDismModeCommandLine);
    }
    ChildDism child;
    NoteWindow notes;
    DismSession session{&notes.state};
};

}  // namespace

TEST_F(DismRunnerTest, CapturedOutputAndExitCode) {
    EXPECT_TRUE(session.RunDismCaptured(L"lines-crlf"));
    EXPECT_EQ(session.OutputLines(), (std::vector<std::wstring>{L"one", L"two", L"", L"four"}));
    EXPECT_EQ(session.LastExitCode(), 0u);
    EXPECT_TRUE(session.RunDismCaptured(L"fail 7"));  // started: a failure is the exit code
    EXPECT_EQ(session.OutputLines(), std::vector<std::wstring>{L"failing"});
    EXPECT_EQ(session.LastExitCode(), 7u);
}

TEST_F(DismRunnerTest, CommandLineLogOptionsAndWorkingFolder) {
    DismSession logged;
    ASSERT_EQ(logged.Initialize(child.dir.Path(), 0, true, L"C:\\logs\\DISM.log", 0), kDismOk);
    ASSERT_TRUE(logged.RunDismCaptured(L"commandline"));
    EXPECT_EQ(logged.OutputLines(),
              std::vector<std::wstring>{L"\"" + child.dir.File(L"dism.exe") + L"\" commandline /logpath:\"C:\\logs\\DISM.log\" /loglevel:1"});
    ASSERT_TRUE(session.RunDismCaptured(L"cwd"));
    ASSERT_EQ(session.OutputLines().size(), 1u);
    EXPECT_EQ(_wcsicmp(session.OutputLines()[0].c_str(), child.dir.Path().c_str()), 0) << Narrow(session.OutputLines()[0]);
}

TEST_F(DismRunnerTest, ACommandLineOverItsLimitIsNotRun) {
    const size_t base = child.Exe().size() + 1;  // "<folder>\dism.exe" and the blank
    std::wstring fits = L"fail 5 " + std::wstring(2047 - base - 7, L'x');
    EXPECT_TRUE(session.RunDismCaptured(fits));
    EXPECT_EQ(session.LastExitCode(), 5u);
    EXPECT_FALSE(session.RunDismCaptured(fits + L"x"));
    EXPECT_FALSE(session.RunDismConsole(fits + L"x", kDismPhaseMount));
    EXPECT_EQ(child.Calls().size(), 1u);
}

TEST_F(DismRunnerTest, DriverLinesBecomeProgressNotesAndOutputIsAppended) {
    session.OutputLines().push_back(L"from the first run");
    ASSERT_TRUE(session.RunDismDrivers(L"drivers", 10, 3));
    std::vector<ProgressNote> got = notes.Take();
    ASSERT_EQ(got.size(), 4u);
    const std::wstring names[] = {L"e1g6032e.inf", L"storahci.inf", std::wstring(99, L'a'), L"usb.inf"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, kNoteProgress);
        EXPECT_EQ(got[i].position, 4 + i);
        EXPECT_EQ(got[i].range, 10);
        EXPECT_EQ(got[i].overall, -1);
        EXPECT_EQ(got[i].code, kDismPhaseDrivers);
        EXPECT_EQ(got[i].text, L"Adding driver: " + names[i]);
    }
    ASSERT_EQ(session.OutputLines().size(), 8u);
    EXPECT_EQ(session.OutputLines().front(), L"from the first run");
    EXPECT_EQ(session.OutputLines().back(), L"The operation completed successfully.");
}

TEST_F(DismRunnerTest, ListingLinesGoToTheScannerOnly) {
    ImagePrograms programs;
    ASSERT_TRUE(session.RunDismListing(L"listing", programs));
    EXPECT_TRUE(programs[kImageQFLauncher].present);
    EXPECT_TRUE(programs.isRecoveryEnvironment);
    EXPECT_TRUE(session.OutputLines().empty());
}

TEST_F(DismRunnerTest, ConsoleProgressIsReadFromTheChildsScreen) {
    ASSERT_TRUE(session.RunDismConsole(L"progress", kDismPhaseMount));
    EXPECT_EQ(session.LastExitCode(), 3u);
    std::vector<ProgressNote> got = notes.Take();
    ASSERT_FALSE(got.empty());
    std::vector<int> positions;
    for (const ProgressNote& n : got) {
        EXPECT_EQ(n.kind, kNoteProgress);
        EXPECT_EQ(n.range, 100);
        EXPECT_EQ(n.overall, -1);
        EXPECT_EQ(n.code, kDismPhaseMount);
        positions.push_back(n.position);
    }
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_NE(std::find(positions.begin(), positions.end(), 45), positions.end());
    EXPECT_EQ(positions.back(), 100);
    const std::vector<std::wstring>& screen = session.OutputLines();
    EXPECT_NE(std::find(screen.begin(), screen.end(), L"Mounting image"), screen.end());
    EXPECT_NE(std::find(screen.begin(), screen.end(), L"The operation completed successfully."), screen.end());
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(),
                            [](const std::wstring& row) { return row.rfind(L"[====", 0) == 0 && row.back() == L']'; }));
}

// The child ends right after its last line, before a console of its own
// could be attached to: the screen is kept every time.
TEST_F(DismRunnerTest, ConsoleWithoutABarPostsOnlyTheFirstNoteButKeepsTheScreen) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(session.RunDismConsole(L"noprogress", kDismPhaseUnmount));
        EXPECT_EQ(session.LastExitCode(), 2u);
        std::vector<ProgressNote> got = notes.Take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].position, 0);
        EXPECT_EQ(got[0].code, kDismPhaseUnmount);
        const std::vector<std::wstring>& screen = session.OutputLines();
        EXPECT_EQ(screen, (std::vector<std::wstring>{L"Deployment Image Servicing and Management tool",
                                                     L"Version: 10.0.19041.1", L"Error: 2",
                                                     L"The system cannot find the file specified."}));
    }
}

TEST_F(DismRunnerTest, ADismThatCannotStartIsNoRun) {
    ASSERT_TRUE(::DeleteFileW(child.dir.File(L"dism.exe").c_str()));
    EXPECT_FALSE(session.RunDismCaptured(L"lines-lf"));
    EXPECT_FALSE(session.RunDismConsole(L"progress", kDismPhaseCommit));
    ImagePrograms programs;
    EXPECT_FALSE(session.RunDismListing(L"listing", programs));
}
