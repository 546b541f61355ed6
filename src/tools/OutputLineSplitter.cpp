#include "tools/OutputLineSplitter.h"

namespace qf {

std::wstring DecodeOutputLine(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    // Nearly every line is ASCII, which reads the same in every OEM code page.
    bool ascii = codePage != kUtf7CodePage;
    for (size_t i = 0; ascii && i < bytes.size(); ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) {
        std::string_view kept = bytes.substr(0, kMaxOutputLineLength);
        return std::wstring(kept.begin(), kept.end());
    }
    std::wstring text;
    if (!ConvertFromCodePage(bytes, codePage, text)) {
        // A code page the system cannot convert: the bytes one by one, so
        // that ASCII text still reads.
        std::wstring widened;
        for (char c : bytes) widened += static_cast<wchar_t>(static_cast<unsigned char>(c));
        if (widened.size() > kMaxOutputLineLength) widened.resize(kMaxOutputLineLength);
        return widened;
    }
    if (text.size() > kMaxOutputLineLength) {
        text.resize(kMaxOutputLineLength);
        // Half a surrogate pair is no character.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    }
    return text;
}

void OutputLineSplitter::Feed(std::string_view bytes, const LineSink& sink) {
    for (char c : bytes) {
        if (c == '\n') {
            sink(DecodeOutputLine(line_, codePage_));
            line_.clear();
        } else if (c != '\r' && line_.size() < kMaxOutputLineBytes) {
            line_ += c;
        }
    }
}

std::wstring OutputLineSplitter::Pending() const { return DecodeOutputLine(line_, codePage_); }

}  // namespace qf
