// The text of a log line, free of Windows headers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

constexpr const wchar_t* kDetailIndent = L"  | ";

// "<time>[ - [level,ms]] - [  | ]text", without the line end.
std::wstring FormatLogLine(const LogTime& time, int level, bool detail, std::wstring_view text);
// "<time> - " as the output lines of child processes carry it.
std::wstring FormatLogTimePrefix(const LogTime& time);
// "<time> -   | line" for each non-empty output line, without line ends.
std::vector<std::wstring> FormatOutputLines(const LogTime& time, const std::vector<std::wstring>& lines);
// The text with every bare LF made CR LF, as the log's line ends are.
std::wstring WithCrLfBreaks(std::wstring_view text);

}  // namespace qf
