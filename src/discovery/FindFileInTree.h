// Depth-first search of a folder tree for a file of a given name.
#pragma once
#include <string>

namespace qf {

// If folder\name is a file, foundFolder is folder; otherwise each subfolder
// is searched the same way in enumeration order and the first hit ends the
// search. foundFolder is empty when the file is nowhere in the tree.
void FindFileInTree(const std::wstring& folder, const std::wstring& name, std::wstring& foundFolder);

// True when path names an existing file (not a folder).
bool IsExistingFile(const std::wstring& path);

}  // namespace qf
