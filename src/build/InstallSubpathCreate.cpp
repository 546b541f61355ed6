#include <windows.h>

#include "build/InstallSubpath.h"

namespace qf {

bool InstallSubpath::CreateBelow(const std::wstring& base) const {
    std::wstring path = base;
    for (const std::wstring& name : names) {
        path += L'\\';
        path += name;
        if (::CreateDirectoryW(path.c_str(), nullptr)) continue;
        // ERROR_ALREADY_EXISTS also stands for a file of that name.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    }
    return true;
}

}  // namespace qf
