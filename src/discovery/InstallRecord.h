// The ways the maker's installers put Corvane, Ostrane and Varnum on a
// machine: one row per installer, with its default folder below Program
// Files and its uninstall key. Plain data, free of Windows headers.
#pragma once
#include <span>
#include <string>

namespace qf {

enum class SiblingProgram { Corvane, Ostrane, Varnum };

struct InstallRecord {
    int row = 0;  // 1..7
    SiblingProgram program = SiblingProgram::Corvane;
    std::wstring defaultFolder;  // below the Program Files root, names joined with "\"
    std::wstring uninstallKey;   // below SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall
};

inline constexpr const wchar_t* kUninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const wchar_t* kInnoAppPathValue = L"Inno Setup: App Path";

// Builds the table; run once during static set-up.
void SetUpInstallRecords();
std::span<const InstallRecord> InstallRecords();
// The record of a row (1..7).
const InstallRecord& InstallRow(int row);

}  // namespace qf
