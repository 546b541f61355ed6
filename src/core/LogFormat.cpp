#include "core/LogFormat.h"

#include <cwchar>

namespace qf {

namespace {
std::wstring TimeText(const LogTime& t) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buffer;
}
}  // namespace

std::wstring FormatLogLine(const LogTime& time, int level, bool detail, std::wstring_view text) {
    std::wstring line = TimeText(time);
    if (level >= 2) {
        wchar_t buffer[48];
        std::swprintf(buffer, 48, L" - [%d,%03d]", level, time.milliseconds);
        line += buffer;
    }
    line += L" - ";
    if (detail) line += kDetailIndent;
    line += text;
    return line;
}

std::wstring FormatLogTimePrefix(const LogTime& time) { return TimeText(time) + L" - "; }

std::vector<std::wstring> FormatOutputLines(const LogTime& time, const std::vector<std::wstring>& lines) {
    std::vector<std::wstring> formatted;
    const std::wstring prefix = FormatLogTimePrefix(time) + kDetailIndent;
    for (const std::wstring& line : lines)
        if (!line.empty()) formatted.push_back(prefix + line);
    return formatted;
}

}  // namespace qf
