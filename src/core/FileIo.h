// Whole-file reads and writes that never leave a target half-written.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// True when path names an existing file; a folder does not count.
bool FileExists(const std::wstring& path);
// True when path names an existing file or folder, as FindFirstFileW finds
// it; a folder given with a trailing "\" and a drive root ("C:\") count
// too. A path with wildcards names no one file and gives false.
bool PathExists(const std::wstring& path);
bool ReadFileBytes(HANDLE file, std::string& bytes, DWORD& error);
bool ReadFileBytes(const std::wstring& path, std::string& bytes, DWORD& error);
// Creates (or truncates) path and writes bytes, flushed to disk.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes, DWORD& error);
// Puts source in place of target: a rename, so that the target holds either
// its old or its new content; a plain copy only when the rename is refused.
bool ReplaceWithFile(const std::wstring& source, const std::wstring& target, DWORD& error);
// Copies source over target; a missing source leaves the target as it was,
// for callers that check the target afterwards.
void CopyOver(const std::wstring& source, const std::wstring& target);
// Deletes path even when it is read-only, hidden or system.
void DeleteNormal(const std::wstring& path);

}  // namespace qf
