// Folder paths below a base, held as their list of names: the program
// folders of the maker's programs inside an image. Joining is plain logic;
// only CreateBelow touches the file system.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "discovery/FileVersion.h"

namespace qf {

struct InstallSubpath {
    std::vector<std::wstring> names;
    wchar_t separator = L'\\';

    // The names separated by the separator; with a prefix, the prefix and a
    // separator come first. An empty prefix counts as none.
    std::wstring Join() const;
    std::wstring Join(std::wstring_view prefix) const;

    // Creates base\name1, then base\name1\name2 ..., one level at a time; a
    // folder that exists already is no error. False at the first level that
    // cannot be created (the levels above it are left in place).
    bool CreateBelow(const std::wstring& base) const;
};

// The three programs with folders of their own; Brindle and Coppice live in
// Ostrane's folder.
enum SubpathProgram : int { kSubpathCorvane = 0, kSubpathOstrane, kSubpathVarnum, kSubpathProgramCount };

// The standard folders, and those of the imaging suite bundle that Corvane
// version 3 installs into.
const InstallSubpath& StandardSubpath(SubpathProgram program);
const InstallSubpath& BundleSubpath(SubpathProgram program);

struct CurrentSubpaths {
    const InstallSubpath* corvane = nullptr;
    const InstallSubpath* ostrane = nullptr;
    const InstallSubpath* varnum = nullptr;
};

// The bundle subpaths when Corvane's major version is 3, else the standard
// ones; always the same kind for all three programs.
CurrentSubpaths ChooseSubpaths(int corvaneMajorVersion);
inline CurrentSubpaths ChooseSubpaths(const FileVersion& corvane) { return ChooseSubpaths(corvane.major); }

}  // namespace qf
