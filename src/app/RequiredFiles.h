// The support files that must sit in the program folder.
#pragma once
#include <string>
#include <vector>

namespace qf {

constexpr int kRequiredFileCount = 13;
extern const wchar_t* const kRequiredFiles[kRequiredFileCount];

// Tests every file (all thirteen, in order) and logs the missing ones; true
// when none is missing. missing receives their names when given.
bool CheckRequiredFiles(const std::wstring& programFolder, std::vector<std::wstring>* missing = nullptr);

}  // namespace qf
