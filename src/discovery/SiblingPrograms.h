// The folders of the maker's installed programs, located from this
// machine's uninstall records and Program Files folders.
#pragma once
#include <string>

#include "discovery/SiblingLocate.h"

namespace qf {

// Process-wide: the requirements check and the settings pages store the
// setting or the located folder here.
struct LocatedFolders {
    std::wstring corvane;
    std::wstring ostrane;
    std::wstring varnum;
};
LocatedFolders& Located();

// Each sets its located folder to the folder found, or to the final default.
void LocateCorvane();
void LocateOstrane();
void LocateVarnum();

bool CorvaneFolderValid(const std::wstring& folder);  // corvanew.exe and corvanew64.exe
bool OstraneFolderValid(const std::wstring& folder);  // ostrane.exe
bool VarnumFolderValid(const std::wstring& folder);   // win\varnumw.exe

// This machine's registry, environment and files.
LocateAccess SystemLocateAccess();
// Environment variables expanded into at most `limit` characters; empty
// when the result does not fit.
std::wstring ExpandText(const std::wstring& text, unsigned limit = 1024);

}  // namespace qf
