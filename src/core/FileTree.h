// Whole folder trees on disk.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// Deletes path with everything below it (a file path deletes the file).
// Read-only files and folders are made normal first; a reparse point
// (a junction or a symbolic link, to a folder or a file) is removed itself,
// never entered, so that nothing outside the tree is touched. A missing path
// counts as deleted. False when anything is left; error then holds the first
// system error met.
bool DeleteTree(const std::wstring& path, DWORD& error);
inline bool DeleteTree(const std::wstring& path) {
    DWORD error;
    return DeleteTree(path, error);
}

}  // namespace qf
