#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "tools/ProcessRunner.h"

using namespace qf;
using namespace qf::test;

namespace {

std::vector<std::wstring> g_shown;
void RecordShown(const std::wstring& text) { g_shown.push_back(text); }

class RunProcessTest : public testing::Test {
protected:
    void SetUp() override {
        g_shown.clear();
        SetStartFailureReporter(RecordShown);
    }
    void TearDown() override { SetStartFailureReporter(nullptr); }
    static std::wstring Child(const std::wstring& args) { return L"\"" + TestChild() + L"\" " + args; }
    static ProcessOutput& Out() { return LastProcessOutput(); }
    LogSandbox log;
};

}  // namespace

TEST_F(RunProcessTest, LinesWithAndWithoutCarriageReturnsAreTheSame) {
    const std::vector<std::wstring> expected = {L"one", L"two", L"", L"four"};
    RunProcess(Child(L"lines-lf"), false, 0);
    EXPECT_EQ(Out().lines, expected);  // "no line feed" at the end is not a line
    RunProcess(Child(L"lines-crlf"), false, 0);
    EXPECT_EQ(Out().lines, expected);
    EXPECT_EQ(Out().lastExitCode, 0u);
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(RunProcessTest, ExitCodesAndOutputOfAChildThatFailsAtOnce) {
    RunProcess(Child(L"fail 7"), false, 0);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{L"failing"});
    EXPECT_EQ(Out().lastExitCode, 7u);
    // A child ending with 259, the value GetExitCodeProcess reports for a
    // running process, still counts as ended.
    RunProcess(Child(L"exit259"), false, 0);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{L"before the end"});
    EXPECT_EQ(Out().lastExitCode, 259u);
}

TEST_F(RunProcessTest, OutputWrittenJustBeforeTheEndIsDrained) {
    RunProcess(Child(L"big 20000"), false, 0);
    ASSERT_EQ(Out().lines.size(), 20000u);
    EXPECT_EQ(Out().lines.front(), L"line 1");
    EXPECT_EQ(Out().lines.back(), L"line 20000");
}

TEST_F(RunProcessTest, LongLinesAreCutAndOemTextIsDecoded) {
    RunProcess(Child(L"long"), false, 0);
    ASSERT_EQ(Out().lines.size(), 2u);
    EXPECT_EQ(Out().lines[0].size(), 4999u);
    EXPECT_EQ(Out().lines[1], L"end");
    RunProcess(Child(L"high"), false, 0);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{L"caf\u00e9 \u00dcber"});
}

TEST_F(RunProcessTest, TimeLimitTerminatesAChildThatNeverEnds) {
    DWORD start = ::GetTickCount();
    RunProcess(Child(L"forever"), false, 1000);
    DWORD took = ::GetTickCount() - start;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 10000u);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{L"started"});
    EXPECT_EQ(Out().lastExitCode, 0u);  // terminated with exit code 0
    EXPECT_NE(log.Text().find(" - Error: Terminating process\r\n"), std::string::npos);
}

TEST_F(RunProcessTest, StartFailureIsLoggedAndShownAndKeepsTheEarlierExitCode) {
    RunProcess(Child(L"fail 9"), false, 0);
    ASSERT_EQ(Out().lastExitCode, 9u);
    RunProcess(L"\"C:\\windows\\no such tool.exe\" /x", false, 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], L"Error: Process failed to start (Code 2).");
    EXPECT_NE(log.Text().find(" - Error: Process failed to start (Code 2).\r\n"), std::string::npos);
    EXPECT_TRUE(Out().lines.empty());
    EXPECT_EQ(Out().lastExitCode, 9u);
}

TEST_F(RunProcessTest, ACommandLineOverItsLimitIsRefusedNotCut) {
    ChildDism folder;  // a child that records whether it ran
    std::wstring exe = L"\"" + folder.dir.File(L"dism.exe") + L"\" fail 4 ";
    std::wstring fits = exe + std::wstring(399 - exe.size(), L'x');
    RunProcess(fits, false, 0);
    EXPECT_EQ(Out().lastExitCode, 4u);
    EXPECT_EQ(folder.Calls().size(), 1u);
    RunProcess(fits + L"x", false, 0);
    EXPECT_EQ(folder.Calls().size(), 1u);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], L"Error: Process failed to start (Code 206).");
}

TEST_F(RunProcessTest, RedirectionOffStartsTheSystemFoldersOwnTool) {
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    if (!Host().Is64BitWindows()) GTEST_SKIP() << "needs 64-bit Windows";
    const std::wstring cmd = L"C:\\windows\\System32\\cmd.exe /c echo %PROCESSOR_ARCHITECTURE%";
    RunProcess(cmd, true, 0);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{L"AMD64"});
    RunProcess(cmd, false, 0);
    EXPECT_EQ(Out().lines, std::vector<std::wstring>{sizeof(void*) == 8 ? L"AMD64" : L"x86"});
}

TEST(ChildConsoles, FollowConsoleOptsBitZeroOrTheSwitch) {
    const int saved = General().consoleOpts;
    struct Case {
        int consoleOpts;
        bool switchOn;
        bool shown;
    } cases[] = {{0, false, false}, {1, false, true}, {2, false, false}, {3, false, true}, {0, true, true}};
    for (const auto& c : cases) {
        General().consoleOpts = c.consoleOpts;
        SetChildConsolesShown(c.switchOn);
        EXPECT_EQ(ChildConsolesShown(), c.shown) << c.consoleOpts << " " << c.switchOn;
    }
    SetChildConsolesShown(false);
    General().consoleOpts = saved;
}
