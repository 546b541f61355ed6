// The log's line text: any time fields (a caller may pass values beyond
// those of a clock), level, detail flag and text; and the line-end rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "core/LogFormat.h"
#include "support/FuzzText.h"

using namespace qf;

namespace {

// What the runtime's swprintf prints for the same fields, in a buffer that
// any int fits.
std::wstring Reference(const LogTime& t, int level, bool detail, const std::wstring& text) {
    wchar_t buffer[256];
    int n = std::swprintf(buffer, 256, L"%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
    QF_FUZZ_CHECK(n > 0);
    std::wstring line(buffer, static_cast<size_t>(n));
    if (level >= 2) {
        n = std::swprintf(buffer, 256, L" - [%d,%03d]", level, t.milliseconds);
        QF_FUZZ_CHECK(n > 0);
        line.append(buffer, static_cast<size_t>(n));
    }
    line += L" - ";
    if (detail) line += kDetailIndent;
    return line + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t fields[8] = {};
    const size_t head = std::min(size, sizeof fields);
    std::memcpy(fields, data, head);
    LogTime time{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
    const int level = fields[7];
    const bool detail = size > head && (data[head] & 1);
    const std::wstring text = qf::fuzz::WideText(qf::fuzz::Bytes(data + head, size - head));

    QF_FUZZ_CHECK(FormatLogLine(time, level, detail, text) == Reference(time, level, detail, text));
    const std::wstring prefix = FormatLogTimePrefix(time);
    for (const std::wstring& line : FormatOutputLines(time, {text, L"", text}))
        QF_FUZZ_CHECK(line == prefix + kDetailIndent + text);

    // Every LF ends up after a CR, and nothing else changes: with CR LF
    // read as LF, both texts are the same.
    const std::wstring crlf = WithCrLfBreaks(text);
    for (size_t i = 0; i < crlf.size(); ++i)
        if (crlf[i] == L'\n') QF_FUZZ_CHECK(i > 0 && crlf[i - 1] == L'\r');
    auto lfOnly = [](const std::wstring& s) {
        std::wstring out;
        for (size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n')) out += s[i];
        return out;
    };
    QF_FUZZ_CHECK(lfOnly(crlf) == lfOnly(text));
    return 0;
}
