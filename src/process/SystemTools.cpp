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

std::wstring SystemFolderIn(std::wstring_view windowsFolder) {
    std::wstring folder(windowsFolder);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\System32";
}

std::wstring SystemFolder() { return SystemFolderIn(SystemWindowsFolder()); }

std::wstring SystemToolPathIn(std::wstring_view windowsFolder, std::wstring_view fileName) {
    std::wstring path = SystemFolderIn(windowsFolder);
    path += L'\\';
    path += fileName;
    return path;
}

std::wstring SystemToolPath(std::wstring_view fileName) { return SystemToolPathIn(SystemWindowsFolder(), fileName); }

std::wstring SystemToolCommandLine(std::wstring_view toolPath, std::wstring_view arguments) {
    std::wstring line = L"\"";
    line += toolPath;
    line += L'"';
    if (!arguments.empty()) {
        line += L' ';
        line += arguments;
    }
    return line;
}

}  // namespace qf
