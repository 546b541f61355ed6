#include <gtest/gtest.h>

#include <cctype>
#include <limits>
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

// Values outside a date's range (not passed today) are formatted whole, as
// "%d-%02d-%02d %02d:%02d:%02d" would print them, never cut or overrun.
TEST(LogFormat, TimeTextOfAnyValues) {
    const int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    LogTime wide{kMin, kMax, -5, 123, 0, -10, -3};
    EXPECT_EQ(FormatLogLine(wide, kMax, false, L"x"),
              L"-2147483648-2147483647--5 123:00:-10 - [2147483647,-03] - x");
    LogTime zero{};
    EXPECT_EQ(FormatLogLine(zero, 2, true, L"y"), L"0-00-00 00:00:00 - [2,000] -   | y");
    EXPECT_EQ(FormatLogTimePrefix(LogTime{kMax, kMax, kMax, kMax, kMax, kMax, kMax}),
              L"2147483647-2147483647-2147483647 2147483647:2147483647:2147483647 - ");
    EXPECT_EQ(FormatLogLine(LogTime{2026, 1, 2, 3, 4, 5, 1000}, 4, false, L""), L"2026-01-02 03:04:05 - [4,1000] - ");
}

TEST(LogFormat, BareLineFeedsBecomeCrLf) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"a\nb", L"a\r\nb"}, {L"a\r\nb", L"a\r\nb"}, {L"\n\n", L"\r\n\r\n"},
                 {L"a\rb", L"a\rb"},   {L"end\n", L"end\r\n"},  {L"", L""}};
    for (const Case& c : cases) EXPECT_EQ(WithCrLfBreaks(c.in), c.out);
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

TEST(BuildLog, LineBreaksInATextAreWrittenAsCrLf) {
    LogSandbox box({true, false, 1});
    BuildLog::LogLine(L"first\nsecond\r\nthird");
    BuildLog::LogFormat(L"%s", 1, L"fourth\n");
    std::string bytes = ReadBytes(box.path);
    EXPECT_NE(bytes.find(" - first\r\nsecond\r\nthird\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(" - fourth\r\n\r\n"), std::string::npos) << bytes;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        EXPECT_EQ(bytes[at - 1], '\r') << "a bare line feed at " << at;
}

// Another process holding the log without write sharing: the first line is
// retried for a short while, later ones are tried once each, and the first
// line written again ends that.
TEST(BuildLog, AHeldLogCostsOneAttemptPerLineAfterTheFirst) {
    LogSandbox box({true, false, 1});
    BuildLog::LogLine(L"before");
    auto hold = [&] {
        return ::CreateFileW(box.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const LogWriteCounts start = BuildLog::WriteCounts();
    BuildLog::LogLine(L"dropped 1");
    const LogWriteCounts first = BuildLog::WriteCounts();
    for (int i = 0; i < 30; ++i) BuildLog::LogLine(L"dropped later");
    const LogWriteCounts later = BuildLog::WriteCounts();
    ::CloseHandle(held);

    EXPECT_EQ(first.droppedLines - start.droppedLines, 1u);
    EXPECT_GE(first.openAttempts - start.openAttempts, 2u) << "a busy log is retried";
    // 20 ms of retries with Sleep(1) between them; 500 before the bound.
    EXPECT_LE(first.openAttempts - start.openAttempts, 100u);
    EXPECT_EQ(later.openAttempts - first.openAttempts, 30u);
    EXPECT_EQ(later.droppedLines - first.droppedLines, 30u);

    BuildLog::LogLine(L"written again");
    const LogWriteCounts freed = BuildLog::WriteCounts();
    EXPECT_EQ(freed.openAttempts - later.openAttempts, 1u);
    EXPECT_EQ(freed.droppedLines, later.droppedLines);
    std::string bytes = ReadBytes(box.path);
    EXPECT_NE(bytes.find(" - written again\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("dropped"), std::string::npos);

    // Held again: the first line is retried again.
    held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    BuildLog::LogLine(L"dropped 2");
    EXPECT_GE(BuildLog::WriteCounts().openAttempts - freed.openAttempts, 2u);
    ::CloseHandle(held);
}

// A log the engine cannot convert goes aside as QFWinPE.log.old (replacing
// an older one); the new log starts with its signature and holds only new
// lines.
TEST(BuildLog, AnUnconvertibleLogIsRenamedAside) {
    TempDir dir;
    const std::wstring path = dir.File(L"QFWinPE.log");
    const std::wstring old = path + L".old";
    LogSettings saved = BuildLog::Settings();
    std::wstring savedPath = BuildLog::Path();
    const std::string foreign[] = {
        std::string("\xFF\xFE\0\0o\0\0\0l\0\0\0d\0\0\0", 16),  // UTF-32LE
        std::string("\xFE\xFF\0o\0l\0d", 8),                      // UTF-16BE
        std::string("\0\0\xFE\xFF\0\0\0o", 8),                    // UTF-32BE
    };
    for (const std::string& bytes : foreign) {
        qf::test::WriteBytes(path, bytes);
        qf::test::WriteBytes(old, "an older one");
        // With Log off nothing is touched.
        BuildLog::Open(path, {false, false, 1});
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(ReadBytes(old), "an older one");
        // Switched on, the old log goes aside before the first line.
        BuildLog::SetSettings({true, false, 1});
        EXPECT_EQ(ReadBytes(old), bytes);
        EXPECT_FALSE(qf::test::Exists(path));
        BuildLog::LogLine(L"new");
        std::string now = ReadBytes(path);
        EXPECT_EQ(now.substr(0, 3), "\xEF\xBB\xBF");
        EXPECT_EQ(SplitCrLf(now.substr(3)).size(), 1u);

        qf::test::WriteBytes(path, bytes);
        BuildLog::Open(path, {true, false, 1});
        EXPECT_EQ(ReadBytes(old), bytes);
        EXPECT_FALSE(qf::test::Exists(path));
    }
    // So does a UTF-16 log whose conversion fails, rather than get UTF-8 lines.
    const std::string utf16 = std::string("\xFF\xFEo\0l\0d\0", 8);
    qf::test::WriteBytes(path, utf16);
    ASSERT_TRUE(::CreateDirectoryW((path + L".UTF").c_str(), nullptr));
    BuildLog::Open(path, {true, false, 1});
    ::RemoveDirectoryW((path + L".UTF").c_str());
    EXPECT_EQ(ReadBytes(old), utf16);
    EXPECT_FALSE(qf::test::Exists(path));
    // A readable log stays where it is.
    qf::test::WriteBytes(path, "\xEF\xBB\xBFkept\r\n");
    ::DeleteFileW(old.c_str());
    BuildLog::Open(path, {true, false, 1});
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBFkept\r\n");
    EXPECT_FALSE(qf::test::Exists(old));

    BuildLog::SetSettings(saved);
    BuildLog::SetPath(savedPath);
}
