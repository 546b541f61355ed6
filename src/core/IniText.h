// The INI line format and the rules of the settings file engine, on plain
// strings, so that they can be tested without files.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

enum class FileEncoding {
    Unreadable,   // the file cannot be opened
    Unsupported,  // a signature of an encoding that is neither read nor written
    Utf8,         // no signature
    Utf8Bom,      // EF BB BF
    Utf16Le,      // FF FE not followed by 00 00
};

// Encoding from the first bytes of a file (pass up to four; fewer when the
// file is shorter). Never returns Unreadable.
FileEncoding DetectEncoding(std::string_view firstBytes);
// Bytes of the signature that the text follows: 0, 3 or 2.
size_t SignatureLength(FileEncoding encoding);
std::string SignatureBytes(FileEncoding encoding);

// Decodes a whole file's bytes (signature included) in the given encoding.
std::wstring DecodeFileText(std::string_view bytes, FileEncoding encoding);
// Encodes text (signature included) for the given encoding.
std::string EncodeFileText(std::wstring_view text, FileEncoding encoding);

constexpr size_t kMaxNameUnits = 255;    // section and key names
constexpr size_t kMaxLineUnits = 2047;   // a line, and so a value

// Removes trailing, then leading U+0020 (nothing else).
void TrimSpaces(std::wstring& text);
std::wstring TrimmedSpaces(std::wstring_view text);

// Comparison of section and key names: ASCII letters without regard to case,
// as the runtime's case-insensitive compare in the "C" locale.
bool NamesEqual(std::wstring_view a, std::wstring_view b);

// A line holding only spaces, CR and LF (an empty line too).
bool IsBlankLine(std::wstring_view line);

struct IniLine {
    enum class Kind { Comment, Section, Entry, Other };
    Kind kind = Kind::Other;
    std::wstring name;   // section name or key, as spelled, cut to kMaxNameUnits
    std::wstring value;  // entry value up to the line end, cut to kMaxLineUnits
};
IniLine ParseIniLine(std::wstring_view line);

// The lines of a file's text as a read takes them: a line longer than
// kMaxLineUnits counts with its first kMaxLineUnits units, the rest of it is
// not read (it must not read as a line of its own).
std::vector<std::wstring> SplitReadableLines(std::wstring_view text);

// The longest value of an entry line "key=value" that a read returns whole.
size_t MaxEntryValueUnits(std::wstring_view key);

// Value of the first entry whose section and key match, untrimmed;
// found is false when nothing matches.
std::wstring FindIniValue(const std::vector<std::wstring>& lines, std::wstring_view section,
                          std::wstring_view key, bool& found);

// The lines of the file after writing key=value into section. isNewFile
// selects the header form for a section that is not there yet. The value is
// cut to what a read returns (MaxEntryValueUnits), without splitting a pair.
std::vector<std::wstring> RewriteIniLines(const std::vector<std::wstring>& lines,
                                          std::wstring_view section, std::wstring_view key,
                                          std::wstring_view value, bool isNewFile);

// Joins lines, each ended by CR LF, as text mode writes them.
std::wstring JoinLinesCrLf(const std::vector<std::wstring>& lines);

// The bytes of a settings file written in encoding (signature included).
// When the text would begin with bytes that detect as another encoding (a
// rewrite dropped the blank first line before "+/v..."), one empty line
// comes first, so that the file reads in its own encoding again.
std::string EncodeIniFile(const std::vector<std::wstring>& lines, FileEncoding encoding);

}  // namespace qf

namespace qf {
// The white space that may come before a number: the ASCII space, tab, LF,
// VT, FF and CR, on every platform. (The runtime's iswspace also counts
// U+00A0 and other Unicode spaces on Windows, and not natively.)
bool IsNumberSpace(wchar_t c);
// A signed decimal as the runtime's wcstol reads it: leading white space
// (IsNumberSpace) and a sign allowed, conversion stops at the first other
// character, no digits give 0, values beyond the int range are clamped.
int ParseLeadingInt(std::wstring_view text);
}  // namespace qf
