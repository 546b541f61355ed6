// The run-and-wait dialog in the test prefix (windows exist off-screen):
// it returns when its program ends or cannot start, and refuses a command
// line that would have to be cut.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ui/SmallDialogs.h"

using namespace qf;

namespace {

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "cmd.exe /c type nul > "marker"" padded with blanks to length characters.
std::wstring MarkerCommand(const std::wstring& marker, size_t length) {
    std::wstring command = L"cmd.exe /c type nul > \"" + marker + L"\"";
    if (command.size() < length) command.append(length - command.size(), L' ');
    return command;
}

class RunAndWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        marker_ = std::wstring(folder) + L"qf_run_and_wait_marker.txt";
        ::DeleteFileW(marker_.c_str());
    }
    void TearDown() override { ::DeleteFileW(marker_.c_str()); }
    std::wstring marker_;
};

TEST_F(RunAndWaitTest, RunsTheProgramToItsEnd) {
    RunAndWait(nullptr, L"Program paused", L"text", MarkerCommand(marker_, 0));
    EXPECT_TRUE(Exists(marker_));
}

TEST_F(RunAndWaitTest, LongestCommandLineRuns) {
    std::wstring command = MarkerCommand(marker_, 499);
    ASSERT_EQ(command.size(), 499u);
    RunAndWait(nullptr, L"Program paused", L"text", command);
    EXPECT_TRUE(Exists(marker_));
}

TEST_F(RunAndWaitTest, LongerCommandLineStartsNothing) {
    for (size_t length : {500u, 600u}) {
        RunAndWait(nullptr, L"Program paused", L"text", MarkerCommand(marker_, length));
        EXPECT_FALSE(Exists(marker_)) << length;
    }
}

TEST_F(RunAndWaitTest, MissingOrEmptyProgramReturns) {
    RunAndWait(nullptr, L"Program paused", L"text", L"\"C:\\no such folder\\missing.exe\" \"" + marker_ + L"\"");
    RunAndWait(nullptr, L"Program paused", L"text", L"");
    EXPECT_FALSE(Exists(marker_));
}

}  // namespace
