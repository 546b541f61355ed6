#include "winre/ReAgentRules.h"

#include <algorithm>

namespace qf {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first position p <= last where needle matches without regard to the
// case of ASCII letters; npos when none.
size_t FindFolded(const std::string& text, const std::string& needle, size_t last) {
    if (needle.empty() || text.size() < needle.size()) return std::string::npos;
    const size_t end = std::min(last, text.size() - needle.size());
    for (size_t p = 0; p <= end; ++p) {
        size_t i = 0;
        while (i < needle.size() && Lower(text[p + i]) == Lower(needle[i])) ++i;
        if (i == needle.size()) return p;
    }
    return std::string::npos;
}

}  // namespace

bool ResetOemToolState(std::string& bytes) {
    static const std::string kElement = "<OemTool state=";
    constexpr size_t kTail = 21;
    if (bytes.size() < kTail) return false;
    const size_t p = FindFolded(bytes, kElement, bytes.size() - kTail);
    if (p == std::string::npos) return false;
    const size_t q = p + kElement.size();
    if (bytes[q] == '"' && bytes[q + 2] == '"') bytes[q + 1] = '0';
    return true;
}

bool MentionsCorvane(const std::string& bytes) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // UTF-16LE: the letters looked for are ASCII, so their low bytes do.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '\x7F';
    } else {
        text = bytes;
    }
    return FindFolded(text, "Corvane", std::string::npos) != std::string::npos;
}

}  // namespace qf
