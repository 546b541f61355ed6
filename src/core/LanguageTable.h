// The languages of the program, by number; number 0 is the program's own.
#pragma once
#include <string>
#include <string_view>

namespace qf {

constexpr int kLanguageCount = 13;
extern const wchar_t* const kLanguageCodes[kLanguageCount];

// Number of the code in the table, ignoring case; -1 when it is not there.
int FindLanguage(std::wstring_view code);

// Library path for a module file name: the extension of the file-name part is
// cut, the subfolder (if any) put before the base name, and "_<code>.dll"
// appended; the result is cut to 1023 units.
std::wstring ComposeLibraryPath(std::wstring_view moduleFileName, std::wstring_view code,
                                const wchar_t* subfolder);

}  // namespace qf
