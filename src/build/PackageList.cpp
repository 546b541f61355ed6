#include "build/PackageList.h"

#include <windows.h>

namespace qf {
namespace {

// The system's upper-casing, so that letters beyond ASCII in a kit path
// compare as the file system would.
std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

bool PackageList::Contains(const std::wstring& path) const {
    std::wstring wanted = UpperCase(path);
    for (const std::wstring& entry : paths_)
        if (entry.size() == path.size() && UpperCase(entry) == wanted) return true;
    return false;
}

bool PackageList::Add(const std::wstring& path) {
    if (Contains(path)) return false;
    paths_.push_back(path);
    return true;
}

}  // namespace qf
