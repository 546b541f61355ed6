// The text of a log line, free of Windows headers.
#pragma once
#include <string>
#include <string_view>

namespace qf {

struct LogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

constexpr const wchar_t* kDetailIndent = L"  | ";

// "<time>[ - [level,ms]] - [  | ]text", without the line end.
std::wstring FormatLogLine(const LogTime& time, int level, bool detail, std::wstring_view text);
// "<time> - " as the output lines of child processes carry it.
std::wstring FormatLogTimePrefix(const LogTime& time);

}  // namespace qf
