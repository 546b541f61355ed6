#include "core/IniText.h"

#include <algorithm>

#include "core/TextCodec.h"

namespace qf {

FileEncoding DetectEncoding(std::string_view b) {
    auto starts = [&](std::string_view sig) { return b.size() >= sig.size() && b.substr(0, sig.size()) == sig; };
    using namespace std::string_view_literals;
    if (b.size() >= 4) {
        if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv) ||
            starts("\xDD\x73\x66\x73"sv) || starts("\x84\x31\x95\x33"sv))
            return FileEncoding::Unsupported;
    }
    if (starts("\xEF\xBB\xBF"sv)) return FileEncoding::Utf8Bom;
    if (starts("\xFF\xFE"sv)) return FileEncoding::Utf16Le;
    if (starts("\xFE\xFF"sv)) return FileEncoding::Unsupported;
    if (b.size() >= 3) {
        if (starts("\x2B\x2F\x76"sv) || starts("\xF7\x64\x4C"sv) || starts("\x0E\xFE\xFF"sv) ||
            starts("\xFB\xEE\x28"sv))
            return FileEncoding::Unsupported;
    }
    return FileEncoding::Utf8;
}

size_t SignatureLength(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8Bom: return 3;
        case FileEncoding::Utf16Le: return 2;
        default: return 0;
    }
}

std::string SignatureBytes(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8Bom: return "\xEF\xBB\xBF";
        case FileEncoding::Utf16Le: return "\xFF\xFE";
        default: return {};
    }
}

std::wstring DecodeFileText(std::string_view bytes, FileEncoding encoding) {
    size_t offset = SignatureLength(encoding);
    if (offset > bytes.size()) offset = bytes.size();
    bytes.remove_prefix(offset);
    if (encoding == FileEncoding::Utf16Le) return Utf16LeToWide(bytes);
    return Utf8ToWide(bytes, InvalidUtf8::Preserve);
}

std::string EncodeFileText(std::wstring_view text, FileEncoding encoding) {
    std::string out = SignatureBytes(encoding);
    if (encoding == FileEncoding::Utf16Le)
        out += WideToUtf16Le(text);
    else
        out += WideToUtf8(text, InvalidUtf8::Preserve);
    return out;
}

void TrimSpaces(std::wstring& text) {
    size_t end = text.find_last_not_of(L' ');
    if (end == std::wstring::npos) {
        text.clear();
        return;
    }
    text.erase(end + 1);
    text.erase(0, text.find_first_not_of(L' '));
}

std::wstring TrimmedSpaces(std::wstring_view text) {
    std::wstring copy(text);
    TrimSpaces(copy);
    return copy;
}

bool NamesEqual(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
        if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool IsBlankLine(std::wstring_view line) {
    return line.find_first_not_of(L" \r\n") == std::wstring_view::npos;
}

IniLine ParseIniLine(std::wstring_view line) {
    IniLine result;
    if (!line.empty() && line[0] == L';') {
        result.kind = IniLine::Kind::Comment;
    } else if (!line.empty() && line[0] == L'[') {
        result.kind = IniLine::Kind::Section;
        std::wstring_view rest = line.substr(1);
        size_t close = rest.find(L']');
        result.name = std::wstring(rest.substr(0, close).substr(0, kMaxNameUnits));
    } else if (size_t eq = line.find(L'='); eq != std::wstring_view::npos) {
        result.kind = IniLine::Kind::Entry;
        result.name = std::wstring(line.substr(0, eq).substr(0, kMaxNameUnits));
        result.value = std::wstring(line.substr(eq + 1).substr(0, kMaxLineUnits));
    }
    return result;
}

std::vector<std::wstring> SplitReadableLines(std::wstring_view text) {
    std::vector<std::wstring> lines = SplitLines(text);
    for (std::wstring& line : lines)
        if (line.size() > kMaxLineUnits) line.resize(kMaxLineUnits);
    return lines;
}

size_t MaxEntryValueUnits(std::wstring_view key) {
    return key.size() + 1 >= kMaxLineUnits ? 0 : kMaxLineUnits - key.size() - 1;
}

std::wstring FindIniValue(const std::vector<std::wstring>& lines, std::wstring_view section,
                          std::wstring_view key, bool& found) {
    found = false;
    std::wstring current;
    for (const auto& text : lines) {
        IniLine line = ParseIniLine(text);
        if (line.kind == IniLine::Kind::Section) {
            current = std::move(line.name);
        } else if (line.kind == IniLine::Kind::Entry && NamesEqual(current, section) &&
                   NamesEqual(line.name, key)) {
            found = true;
            return line.value;
        }
    }
    return {};
}

std::vector<std::wstring> RewriteIniLines(const std::vector<std::wstring>& lines,
                                          std::wstring_view section, std::wstring_view key,
                                          std::wstring_view value, bool isNewFile) {
    std::vector<std::wstring> out;
    out.reserve(lines.size() + 4);
    std::wstring current;
    bool sectionSeen = false;
    bool written = false;
    bool previousBlank = false;
    std::wstring_view kept = value.substr(0, std::min(value.size(), MaxEntryValueUnits(key)));
    if (kept.size() < value.size() && !kept.empty()) {
        const auto last = static_cast<char16_t>(kept.back());
        if (last >= 0xD800 && last <= 0xDBFF) kept.remove_suffix(1);
    }
    auto entry = [&](std::wstring_view name) {
        std::wstring e(name);
        e += L'=';
        e += kept;
        return e;
    };
    for (const auto& text : lines) {
        IniLine line = ParseIniLine(text);
        if (line.kind == IniLine::Kind::Section) current = line.name;
        const bool inWanted = NamesEqual(current, section);
        if (inWanted) sectionSeen = true;
        const bool blank = IsBlankLine(text);

        if (inWanted && line.kind == IniLine::Kind::Entry && NamesEqual(line.name, key)) {
            out.push_back(entry(line.name));  // the key keeps the file's spelling
            written = true;
        } else if (!inWanted && sectionSeen && !written) {
            out.push_back(entry(key));
            if (previousBlank) out.emplace_back();
            written = true;
            if (!blank) out.push_back(text);
        } else if (blank) {
            // dropped; a following comment or header gets one blank line back
        } else {
            if (previousBlank && (text[0] == L';' || text[0] == L'[')) out.emplace_back();
            out.push_back(text);
        }
        previousBlank = blank;
    }
    if (!sectionSeen) {
        if (!isNewFile) {
            out.emplace_back();
            out.emplace_back();
        }
        std::wstring header = L"[";
        header += section;
        header += L']';
        out.push_back(std::move(header));
        out.push_back(entry(key));
    } else if (!written) {
        out.push_back(entry(key));
    }
    return out;
}

std::wstring JoinLinesCrLf(const std::vector<std::wstring>& lines) {
    std::wstring text;
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    text.reserve(total);
    for (const auto& l : lines) {
        text += l;
        text += L"\r\n";
    }
    return text;
}

std::string EncodeIniFile(const std::vector<std::wstring>& lines, FileEncoding encoding) {
    std::string bytes = EncodeFileText(JoinLinesCrLf(lines), encoding);
    if (DetectEncoding(std::string_view(bytes).substr(0, 4)) == encoding) return bytes;
    std::vector<std::wstring> guarded;
    guarded.reserve(lines.size() + 1);
    guarded.emplace_back();
    guarded.insert(guarded.end(), lines.begin(), lines.end());
    return EncodeFileText(JoinLinesCrLf(guarded), encoding);
}

}  // namespace qf

namespace qf {
bool IsNumberSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

int ParseLeadingInt(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsNumberSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int>(value);
}
}  // namespace qf
