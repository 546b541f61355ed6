// Which folder holds Corvane, Ostrane or Varnum: the uninstall records of
// the maker's installers first, then the default folders, then the
// program's own default unchecked. Free of Windows headers; the registry,
// the environment and the file system come in through LocateAccess.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/InstallRecord.h"

namespace qf {

struct LocateAccess {
    // "Inno Setup: App Path" of an uninstall key (32-bit view); nothing when
    // the key or the value is missing.
    std::function<std::optional<std::wstring>(const std::wstring& uninstallKey)> appPath;
    // Environment variables expanded; empty when the result would be too long.
    std::function<std::wstring(const std::wstring& text)> expand;
    // A file or a folder of that name exists (PathExists on this machine).
    std::function<bool(const std::wstring& path)> pathExists;
    bool windows64 = false;
};

struct LocateRule {
    std::vector<int> keyRows;     // uninstall keys, in order
    std::vector<int> folderRows;  // default folders, in order
    int finalRow = 0;             // taken unchecked when nothing is valid
};

const LocateRule& LocateRuleFor(SiblingProgram program);

// "%ProgramFiles(x86)%\" on 64-bit Windows (the installers are 32-bit), else "%ProgramFiles%\".
std::wstring ProgramFilesRoot(bool windows64);

// The files that make a folder hold the program.
std::vector<std::wstring> ProgramMarkerFiles(SiblingProgram program);
bool ProgramFolderValid(SiblingProgram program, const std::wstring& folder,
                        const std::function<bool(const std::wstring&)>& pathExists);

std::wstring LocateProgramFolder(SiblingProgram program, const LocateAccess& access);

}  // namespace qf
