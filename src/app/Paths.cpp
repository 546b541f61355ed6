#include "app/Paths.h"

namespace qf {

std::wstring FolderOfFile(std::wstring_view fileName) {
    size_t slash = fileName.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos) return {};
    return std::wstring(fileName.substr(0, slash));
}

}  // namespace qf
