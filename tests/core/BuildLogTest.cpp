#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/BuildLog.h"
#include "core/LogFormat.h"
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
