// UTF-8 / UTF-16 conversion and line splitting, free of Windows headers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// How bytes that are not valid UTF-8 are treated when decoding, and how
// unpaired surrogates are treated when encoding.
enum class InvalidUtf8 {
    Replace,   // U+FFFD both ways, as the system converter does
    // Byte b becomes U+DC00+b and is written back as the same byte, so a
    // rewrite of a file in an unexpected code page loses nothing. Other
    // unpaired surrogates are written in the three-byte form (ED A0 80 for
    // U+D800) and read back as themselves, so any UTF-16 value round-trips,
    // with one exception: lone units U+DC80..U+DCFF are bytes, and a run of
    // them that spells valid UTF-8 reads back as that text.
    Preserve,
};

// Appends the character cp: a surrogate pair above U+FFFF where wchar_t has 16 bits.
void AppendCodePoint(std::wstring& out, char32_t cp);

std::wstring Utf8ToWide(std::string_view bytes, InvalidUtf8 mode = InvalidUtf8::Replace);
std::string WideToUtf8(std::wstring_view text, InvalidUtf8 mode = InvalidUtf8::Replace);

// UTF-16LE byte streams (no signature handling here). An odd final byte is
// kept as U+DC00+byte in Preserve fashion so that it is not silently lost.
std::wstring Utf16LeToWide(std::string_view bytes);
std::string WideToUtf16Le(std::wstring_view text);

// A surrogate unit that is not part of a high-low pair (also the units that
// Preserve makes of bytes that are not UTF-8).
bool HasUnpairedSurrogate(std::wstring_view text);

// Splits text as the runtime's text mode reads it: lines end at LF, a CR
// directly before the LF is dropped, a final line without LF still counts.
// An empty text has no lines.
std::vector<std::wstring> SplitLines(std::wstring_view text);

}  // namespace qf
