// The recovery customization files as the restore reads them: ReAgent.xml,
// whose OemTool state is reset in place, and ReCustomization.xml, looked
// through for the program's own customization.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/FuzzText.h"
#include "winre/ReAgentRules.h"

using namespace qf;

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = Lower(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    std::string bytes = original;
    const bool found = ResetOemToolState(bytes);
    // The file is written back whole: never longer or shorter, at most one byte changed.
    QF_FUZZ_CHECK(bytes.size() == original.size());
    size_t changed = 0, at = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != original[i]) ++changed, at = i;
    QF_FUZZ_CHECK(changed <= 1);
    QF_FUZZ_CHECK(found || changed == 0);
    if (changed == 1) {
        // Only the one character between the quotes after the element's start.
        QF_FUZZ_CHECK(bytes[at] == '0' && at >= 16 && at + 1 < bytes.size());
        QF_FUZZ_CHECK(Folded(bytes.substr(at - 16, 16)) == "<oemtool state=\"" && bytes[at + 1] == '"');
    }
    if (found) {
        // A second reset finds the same element and changes nothing more.
        std::string again = bytes;
        QF_FUZZ_CHECK(ResetOemToolState(again) && again == bytes);
    }

    // Outside UTF-16 the mention is a plain search without regard to case.
    const bool utf16 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    if (!utf16) QF_FUZZ_CHECK(MentionsCorvane(original) == (Folded(original).find("corvane") != std::string::npos));
    return 0;
}
