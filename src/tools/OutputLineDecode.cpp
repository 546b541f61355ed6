#include <windows.h>

#include "tools/OutputLineSplitter.h"

namespace qf {

static_assert(kOutputOemCodePage == CP_OEMCP);
static_assert(kUtf7CodePage == CP_UTF7);

bool ConvertFromCodePage(std::string_view bytes, unsigned codePage, std::wstring& text) {
    const int length = static_cast<int>(bytes.size());
    int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (n <= 0) return false;
    text.assign(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), n);
    return true;
}

}  // namespace qf
