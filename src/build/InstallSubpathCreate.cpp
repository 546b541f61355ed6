#include <windows.h>

#include "build/InstallSubpath.h"

namespace qf {

bool InstallSubpath::CreateBelow(const std::wstring& base) const {
    std::wstring path = base;
    for (const std::wstring& name : names) {
        path += L'\\';
        path += name;
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

}  // namespace qf
