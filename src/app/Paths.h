// Forming the process-wide paths from the program's file name.
#pragma once
#include <string>
#include <string_view>

namespace qf {

// Folder part of a module file name, without the trailing "\".
std::wstring FolderOfFile(std::wstring_view fileName);

}  // namespace qf
