#include "core/LogFormat.h"

#include <string>

namespace qf {

namespace {
// A number as "%0*d" prints it, for any int: zeros after the sign up to
// width characters. Built in a string, so no value can overrun anything.
void AppendPadded(std::wstring& out, int value, size_t width) {
    const long long wide = value;
    std::wstring digits = std::to_wstring(wide < 0 ? -wide : wide);
    size_t used = digits.size() + (wide < 0 ? 1 : 0);
    if (wide < 0) out += L'-';
    if (used < width) out.append(width - used, L'0');
    out += digits;
}

std::wstring TimeText(const LogTime& t) {
    std::wstring text;
    text.reserve(19);
    AppendPadded(text, t.year, 1);
    text += L'-';
    AppendPadded(text, t.month, 2);
    text += L'-';
    AppendPadded(text, t.day, 2);
    text += L' ';
    AppendPadded(text, t.hour, 2);
    text += L':';
    AppendPadded(text, t.minute, 2);
    text += L':';
    AppendPadded(text, t.second, 2);
    return text;
}
}  // namespace

std::wstring FormatLogLine(const LogTime& time, int level, bool detail, std::wstring_view text) {
    std::wstring line = TimeText(time);
    if (level >= 2) {
        line += L" - [";
        AppendPadded(line, level, 1);
        line += L',';
        AppendPadded(line, time.milliseconds, 3);
        line += L']';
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

std::wstring WithCrLfBreaks(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace qf
