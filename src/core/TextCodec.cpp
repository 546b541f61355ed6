#include "core/TextCodec.h"

#include <cstdint>

namespace qf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::wstring& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is not valid.
size_t ValidSequence(std::string_view bytes, size_t i, char32_t& cp) {
    const auto b0 = static_cast<uint8_t>(bytes[i]);
    size_t need;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3; cp = b0 & 0x07; min = 0x10000;
    } else {
        return 0;
    }
    if (i + need >= bytes.size()) return 0;
    for (size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<uint8_t>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return need + 1;
}

// A surrogate unit in the three-byte form (ED A0..BF xx) at bytes[i], or 0.
char16_t EncodedSurrogate(std::string_view bytes, size_t i) {
    if (i + 2 >= bytes.size() || static_cast<uint8_t>(bytes[i]) != 0xED) return 0;
    const auto b1 = static_cast<uint8_t>(bytes[i + 1]), b2 = static_cast<uint8_t>(bytes[i + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    return static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Units that stand for a byte that is not UTF-8 (Preserve).
bool IsPreservedByte(char32_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

// Whether the three-byte surrogate at bytes[i] is one the encoder writes: a
// lone unit outside the preserved-byte range. A high unit counts only when
// what follows does not decode to a low one (the encoder would have paired
// them), so that bytes which are not ours are kept as bytes.
bool IsOwnSurrogate(std::string_view bytes, size_t i, char16_t unit) {
    if (IsPreservedByte(unit)) return false;
    if (IsLowSurrogate(unit)) return true;
    const size_t next = i + 3;
    if (next >= bytes.size()) return true;
    char32_t cp = 0;
    if (ValidSequence(bytes, next, cp) != 0) return true;
    const char16_t following = EncodedSurrogate(bytes, next);
    return following != 0 && IsHighSurrogate(following);
}

}  // namespace

void AppendCodePoint(std::wstring& out, char32_t cp) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        AppendUtf16(out, cp);
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

std::wstring Utf8ToWide(std::string_view bytes, InvalidUtf8 mode) {
    std::wstring out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        size_t n = ValidSequence(bytes, i, cp);
        if (n == 0 && mode == InvalidUtf8::Preserve) {
            const char16_t unit = EncodedSurrogate(bytes, i);
            if (unit != 0 && IsOwnSurrogate(bytes, i, unit)) {
                out.push_back(static_cast<wchar_t>(unit));
                i += 3;
                continue;
            }
        }
        if (n == 0) {
            if (mode == InvalidUtf8::Preserve)
                out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<uint8_t>(bytes[i])));
            else
                out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += n;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text, InvalidUtf8 mode) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = static_cast<char16_t>(text[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
            char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (mode == InvalidUtf8::Replace)
                AppendUtf8(out, kReplacement);
            else if (IsPreservedByte(u))
                out.push_back(static_cast<char>(u - 0xDC00));
            else
                AppendUtf8(out, u);  // a lone surrogate in the three-byte form
            continue;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    if (i < bytes.size()) out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<uint8_t>(bytes[i])));
    return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text) {
        auto u = static_cast<char16_t>(c);
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

bool HasUnpairedSurrogate(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t u = static_cast<char16_t>(text[i]);
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
            ++i;
            continue;
        }
        if (IsHighSurrogate(u) || IsLowSurrogate(u)) return true;
    }
    return false;
}

std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find(L'\n', start);
        size_t end = lf == std::wstring_view::npos ? text.size() : lf;
        size_t stop = end;
        if (lf != std::wstring_view::npos && stop > start && text[stop - 1] == L'\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        if (lf == std::wstring_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

}  // namespace qf
