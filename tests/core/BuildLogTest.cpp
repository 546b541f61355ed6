#include <gtest/gtest.h>

#include <cctype>
#include <thread>
#include <vector>

#include "core/BuildLog.h"
#include "core/LogFormat.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::ReadBytes;
using qf::test::TempDir;

TEST(LogFormat, LevelsAndDetailLines) {
    LogTime t{2026, 3, 4, 5, 6, 7, 123};
    EXPECT_EQ(FormatLogLine(t, 1, false, L"Initializing"), L"2026-03-04 05:06:07 - Initializing");
    EXPECT_EQ(FormatLogLine(t, 4, false, L"Driver"), L"2026-03-04 05:06:07 - [4,123] - Driver");
    LogTime t2{2026, 12, 31, 23, 59, 59, 7};
    EXPECT_EQ(FormatLogLine(t2, 2, false, L"x"), L"2026-12-31 23:59:59 - [2,007] - x");
    EXPECT_EQ(FormatLogLine(t, 1, true, L"Missing file: winpe.jpg"),
              L"2026-03-04 05:06:07 -   | Missing file: winpe.jpg");
    EXPECT_EQ(FormatLogTimePrefix(t), L"2026-03-04 05:06:07 - ");
}

namespace {
struct LogSandbox {
    TempDir dir;
    std::wstring path = dir.File(L"QFWinPE.log");
    LogSettings saved = BuildLog::Settings();
    std::wstring savedPath = BuildLog::Path();
    explicit LogSandbox(LogSettings s) {
        BuildLog::SetPath(path);
        BuildLog::SetSettings(s);
    }
    ~LogSandbox() {
        BuildLog::SetSettings(saved);
        BuildLog::SetPath(savedPath);
    }
};
}  // namespace

TEST(BuildLog, WritesUtf8WithSignatureAndFiltersByLevel) {
    LogSandbox box({true, false, 2});
    BuildLog::LogLine(L"one \u00e4");
    BuildLog::LogFormat(L"%s=%d", 2, L"two", 2);
    BuildLog::LogLine(L"four", 4);
    BuildLog::LogLine(L"detail", 1, true);
    std::string bytes = ReadBytes(box.path);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find(" - one \xC3\xA4\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("] - two=2\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("four"), std::string::npos);
    EXPECT_NE(bytes.find(" -   | detail\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF", 3), std::string::npos);  // one signature only
}

TEST(BuildLog, DisabledOrLevelZeroWritesNothing) {
    {
        LogSandbox box({false, false, 9});
        BuildLog::LogLine(L"nothing");
        BuildLog::LogFormat(L"%d", 1, 5);
        EXPECT_FALSE(qf::test::Exists(box.path));
    }
    {
        LogSandbox box({true, false, 0});
        BuildLog::LogLine(L"nothing");
        EXPECT_FALSE(qf::test::Exists(box.path));
    }
}

TEST(BuildLog, ConcurrentLinesStayWhole) {
    LogSandbox box({true, false, 1});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) BuildLog::LogLine(std::wstring(200, static_cast<wchar_t>(L'a' + t)));
        });
    for (auto& th : threads) th.join();
    std::string bytes = ReadBytes(box.path).substr(3);
    size_t lines = 0, start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        std::string text = bytes.substr(start, end - start);
        std::string body = text.substr(text.rfind(" - ") + 3);
        EXPECT_EQ(body, std::string(200, body[0])) << "a line was mixed with another";
        ++lines;
        start = end + 2;
    }
    EXPECT_EQ(lines, 200u);
}

TEST(FormatText, FormatsWideArgumentsWithPercentS) {
    EXPECT_EQ(FormatText(L"%s\\%s", L"C:\\QFWinPE", L"winpe.jpg"), L"C:\\QFWinPE\\winpe.jpg");
    EXPECT_EQ(FormatText(L"Program exiting with code %d", 9), L"Program exiting with code 9");
    EXPECT_EQ(FormatText(L"%s", std::wstring(5000, L'x').c_str()).size(), 5000u);
}

namespace {
// Sets the process-wide output list for one test.
struct OutputSandbox {
    std::vector<std::wstring> saved = LastProcessOutput().lines;
    explicit OutputSandbox(std::vector<std::wstring> lines) { LastProcessOutput().lines = std::move(lines); }
    ~OutputSandbox() { LastProcessOutput().lines = saved; }
};

std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}
}  // namespace

TEST(LogFormat, OutputLinesShareOneTimeAndSkipEmptyLines) {
    LogTime t{2026, 1, 2, 3, 4, 5, 999};
    EXPECT_EQ(FormatOutputLines(t, {L"Deployment Image Servicing", L"", L"Version: 10.0"}),
              (std::vector<std::wstring>{L"2026-01-02 03:04:05 -   | Deployment Image Servicing",
                                         L"2026-01-02 03:04:05 -   | Version: 10.0"}));
    EXPECT_TRUE(FormatOutputLines(t, {L"", L""}).empty());
}

TEST(BuildLog, OutputLinesIgnoreLogLevelButNotLog) {
    OutputSandbox output({L"first", L"", L"second \u00e9"});
    {
        // LogLevel 0: only the output lines of child processes are written.
        LogSandbox box({true, false, 0});
        BuildLog::LogLine(L"ordinary");
        BuildLog::LogText(IDS_INITIALIZING);
        BuildLog::LogOutputLines();
        std::string bytes = ReadBytes(box.path);
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        std::vector<std::string> lines = SplitCrLf(bytes.substr(3));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(19), " -   | first");
        EXPECT_EQ(lines[1].substr(19), " -   | second \xC3\xA9");
        EXPECT_EQ(lines[0].substr(0, 19), lines[1].substr(0, 19)) << "one time stamp for the call";
    }
    {
        LogSandbox box({false, false, 9});
        BuildLog::LogOutputLines();
        BuildLog::LogTextWithPrefix(IDS_INITIALIZING);
        EXPECT_FALSE(qf::test::Exists(box.path));
    }
    {
        OutputSandbox empty({L"", L""});
        LogSandbox box({true, false, 1});
        BuildLog::LogOutputLines();
        EXPECT_FALSE(qf::test::Exists(box.path)) << "nothing to write creates no file";
    }
}

TEST(BuildLog, LevelOneAndFourLinesInTheFile) {
    LogSandbox box({true, false, 4});
    BuildLog::LogLine(L"plain");
    BuildLog::LogFormat(L"driver %s", 4, L"net.inf");
    BuildLog::LogFormat(L"too deep", 5);
    BuildLog::LogTextWithPrefix(IDS_INITIALIZING);
    std::vector<std::string> lines = SplitCrLf(ReadBytes(box.path).substr(3));
    ASSERT_EQ(lines.size(), 3u);
    // "YYYY-MM-DD hh:mm:ss" is 19 characters; level 4 adds " - [4,mmm]".
    EXPECT_EQ(lines[0].substr(19), " - plain");
    ASSERT_GE(lines[1].size(), 30u);
    EXPECT_EQ(lines[1].substr(19, 6), " - [4,");
    EXPECT_TRUE(isdigit(lines[1][25]) && isdigit(lines[1][26]) && isdigit(lines[1][27]));
    EXPECT_EQ(lines[1].substr(28), "] - driver net.inf");
    // In whatever language the tests run: the warning prefix, a space, the text.
    EXPECT_EQ(lines[2].substr(19), " - " + std::string(ResourceText::Load(IDS_WARNING_PREFIX).Utf8()) + " " +
                                       ResourceText::Load(IDS_INITIALIZING).Utf8());
}

TEST(BuildLog, OpenConvertsAUtf16LogBeforeTheFirstLine) {
    TempDir dir;
    std::wstring path = dir.File(L"QFWinPE.log");
    LogSettings saved = BuildLog::Settings();
    std::wstring savedPath = BuildLog::Path();
    const std::string utf16 = std::string("\xFF\xFEo\0l\0d\0 \0\xE4\0\r\0\n\0", 16);

    // With Log off the old file is not touched at all.
    qf::test::WriteBytes(path, utf16);
    BuildLog::Open(path, {false, false, 1});
    BuildLog::LogLine(L"not written");
    EXPECT_EQ(ReadBytes(path), utf16);
    // Switching Log on converts it before anything is appended.
    BuildLog::SetSettings({true, false, 1});
    BuildLog::LogLine(L"new");
    std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 11), "\xEF\xBB\xBFold \xC3\xA4\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 8), " - new\r\n");

    qf::test::WriteBytes(path, utf16);
    BuildLog::Open(path, {true, false, 1});
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFold \xC3\xA4\r\n");

    // LogReset starts a new file.
    BuildLog::Open(path, {true, true, 1});
    EXPECT_FALSE(qf::test::Exists(path));
    BuildLog::LogLine(L"fresh");
    EXPECT_EQ(SplitCrLf(ReadBytes(path).substr(3)).size(), 1u);

    BuildLog::SetSettings(saved);
    BuildLog::SetPath(savedPath);
}
