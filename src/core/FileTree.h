// Whole folder trees on disk.
#pragma once
#include <windows.h>

#include <cstdint>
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

// Copies the folder source with everything below it into target (created
// with its levels when missing), overwriting files that are there, read-only
// ones included. A reparse point below source is left out, never followed.
// Goes on past a failure; false when anything was not copied, error then
// holds the first system error met.
bool CopyTree(const std::wstring& source, const std::wstring& target, DWORD& error);
inline bool CopyTree(const std::wstring& source, const std::wstring& target) {
    DWORD error;
    return CopyTree(source, target, error);
}

// The bytes of all files below folder (reparse points not followed); 0 for
// a missing folder.
uint64_t FolderSize(const std::wstring& folder);

}  // namespace qf
