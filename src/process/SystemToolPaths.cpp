// The paths and command lines of system tools from a given Windows folder:
// plain strings, apart from the system calls that find the folder.
#include "process/SystemTools.h"

namespace qf {

std::wstring SystemFolderIn(std::wstring_view windowsFolder) {
    std::wstring folder(windowsFolder);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\System32";
}

std::wstring SystemToolPathIn(std::wstring_view windowsFolder, std::wstring_view fileName) {
    std::wstring path = SystemFolderIn(windowsFolder);
    path += L'\\';
    path += fileName;
    return path;
}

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
