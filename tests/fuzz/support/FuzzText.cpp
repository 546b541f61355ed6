#include "support/FuzzText.h"

#include <cstdio>
#include <cstdlib>

#include "core/TextCodec.h"

namespace qf::fuzz {

std::wstring WideText(std::string_view bytes) { return Utf8ToWide(bytes, InvalidUtf8::Preserve); }

std::vector<std::wstring> OutputLines(std::string_view bytes) {
    std::vector<std::wstring> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(WideText(line));
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace qf::fuzz
