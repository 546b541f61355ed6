// The system's code-page conversion for the native build: UTF-8 (65001) as
// the system converter reads it (U+FFFD for what is not UTF-8); other code
// pages are not converted, so the splitter's byte-by-byte path runs.
#include "core/TextCodec.h"
#include "tools/OutputLineSplitter.h"

namespace qf {

bool ConvertFromCodePage(std::string_view bytes, unsigned codePage, std::wstring& text) {
    if (codePage != 65001) return false;
    text = Utf8ToWide(bytes, InvalidUtf8::Replace);
    return !text.empty();
}

}  // namespace qf
