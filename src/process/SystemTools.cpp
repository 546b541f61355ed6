#include "process/SystemTools.h"

#include <windows.h>

namespace qf {

std::wstring SystemWindowsFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT n = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) {
        // Only a system without a Windows folder gets here; the usual place
        // still beats a bare name.
        return L"C:\\Windows";
    }
    std::wstring folder(buffer, n);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::wstring SystemFolder() { return SystemFolderIn(SystemWindowsFolder()); }

std::wstring SystemToolPath(std::wstring_view fileName) { return SystemToolPathIn(SystemWindowsFolder(), fileName); }

}  // namespace qf
