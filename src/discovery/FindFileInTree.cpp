#include "discovery/FindFileInTree.h"

#include <windows.h>

#include "core/WinHandles.h"

namespace qf {
namespace {

std::wstring Join(const std::wstring& folder, const wchar_t* name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// A subfolder that cannot be listed is skipped. Junctions and other reparse
// points are not followed: one that points back up the tree would make the
// search endless.
bool Search(const std::wstring& folder, const std::wstring& name, std::wstring& foundFolder) {
    if (IsExistingFile(Join(folder, name.c_str()))) {
        foundFolder = folder;
        return true;
    }
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW(Join(folder, L"*.*").c_str(), &data));
    if (!find) return false;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
        if (Search(Join(folder, data.cFileName), name, foundFolder)) return true;
    } while (::FindNextFileW(find.Get(), &data));
    return false;
}

}  // namespace

bool IsExistingFile(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void FindFileInTree(const std::wstring& folder, const std::wstring& name, std::wstring& foundFolder) {
    foundFolder.clear();
    if (folder.empty() || name.empty()) return;
    Search(folder, name, foundFolder);
}

}  // namespace qf
