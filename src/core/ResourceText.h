// Numbered texts, from the language library first and the program second,
// and the choice of the language library.
#pragma once
#include <windows.h>

#include <string>

#include "core/TextString.h"

namespace qf {

class ResourceText {
public:
    using LibraryLoader = HMODULE (*)(const wchar_t* path);

    // Static set-up: finds SetDllDirectoryW before anything else runs.
    static void LookUpSetDllDirectory();

    static TextString Load(UINT number);

    // Start-up choice from the user's locale; true when a library is in use.
    static bool SelectAtStartup();
    // The same with the locale code and the loader given, for tests.
    static bool SelectAtStartup(const std::wstring& localeCode, LibraryLoader loader);
    // Selection by code (the /lang option); true on success.
    static bool SelectLanguage(const std::wstring& code);
    static bool SelectLanguage(const std::wstring& code, LibraryLoader loader);

    // Library path next to (or in subfolder beside) the program's file;
    // false when the module file name cannot be read.
    static bool LibraryPath(const std::wstring& code, const wchar_t* subfolder, std::wstring& path);

    static HMODULE ProgramModule();
    static HMODULE TextModule();
    static int CurrentLanguage();
};

// A numbered text of the current language as a wide string.
inline std::wstring Text(UINT number) { return ResourceText::Load(number).Wide(); }

}  // namespace qf
