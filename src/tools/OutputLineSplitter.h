// A child's output bytes as lines, the way every runner reads them: a line
// feed ends a line, a carriage return is dropped, and text after the last
// line feed is never handed on (the child did not finish that line).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

// A captured line longer than this is cut; the rest up to its line feed is dropped.
inline constexpr size_t kMaxOutputLineLength = 4999;
// The bytes kept of one line before it is decoded: enough for kMaxOutputLineLength
// characters in any code page (up to four bytes a character).
inline constexpr size_t kMaxOutputLineBytes = 4 * kMaxOutputLineLength;

// CP_OEMCP: dism.exe and bcdedit.exe write into a pipe in the console's OEM
// code page (a mount folder "C:\mnt\Über" comes as the byte 0x9A for "Ü"
// under code page 437).
inline constexpr unsigned kOutputOemCodePage = 1;

class OutputLineSplitter {
public:
    explicit OutputLineSplitter(unsigned codePage = kOutputOemCodePage) : codePage_(codePage) {}
    using LineSink = std::function<void(const std::wstring& line)>;

    // A line is decoded only once it is complete, so a character whose bytes
    // arrive in two reads (a lead byte at the end of one) is decoded whole.
    // Line feed and carriage return never occur inside a multi-byte
    // character of a Windows code page, so the split works on the bytes.
    void Feed(std::string_view bytes, const LineSink& sink);
    // The unfinished text after the last line feed, decoded (for tests).
    std::wstring Pending() const;

private:
    unsigned codePage_;
    std::string line_;
};

// bytes in codePage as wide text, cut to kMaxOutputLineLength characters.
std::wstring DecodeOutputLine(std::string_view bytes, unsigned codePage);

// CP_UTF7, whose ASCII bytes do not all stand for themselves.
inline constexpr unsigned kUtf7CodePage = 65000;
// The system's conversion of a whole line (OutputLineDecode.cpp); false when
// the code page cannot be converted. Kept apart so that the splitting and
// cutting above build without Windows headers.
bool ConvertFromCodePage(std::string_view bytes, unsigned codePage, std::wstring& text);

}  // namespace qf
