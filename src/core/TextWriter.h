// The build's text files (command files, the build text file, markers):
// UTF-8 without a signature, every "\n" written as CR LF.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace qf {

// The bytes such a file holds for text.
std::string BuildTextBytes(std::wstring_view text);

// Creates (or truncates) path, or appends to it (creating it when missing).
// False leaves the system error in error.
bool WriteBuildText(const std::wstring& path, std::wstring_view text, bool append, DWORD& error);
inline bool WriteBuildText(const std::wstring& path, std::wstring_view text, bool append = false) {
    DWORD error;
    return WriteBuildText(path, text, append, error);
}

}  // namespace qf
