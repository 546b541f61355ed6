// What dism.exe /Get-WimInfo tells about the first image of a WIM, and the
// reading of its English text output.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qf {

enum WimArchitecture : int { kWimArchNeither = 0, kWimArchX86 = 1, kWimArchX64 = 2 };

struct WimInfo {
    int major = 0;
    int minor = 0;
    int build = 0;
    int servicePackBuild = 0;
    int servicePackLevel = 0;
    int architecture = kWimArchNeither;
    bool isRecoveryEnvironment = false;
    std::wstring defaultLanguage;  // in the case dism.exe prints it
    std::vector<std::wstring> languages;

    void Clear() { *this = WimInfo{}; }
};

// DISM prints a six-line banner (with a "Version:" line of its own) before
// the image details; those lines are skipped.
constexpr size_t kWimInfoBannerLines = 6;

// Reads the output lines of "/English /Get-WimInfo ... /Index:1" into info
// (cleared first). True when an image version with a major number was found.
bool ParseWimInfoOutput(const std::vector<std::wstring>& lines, WimInfo& info);

// A decimal number after optional blanks; non-digits end it (0 when none).
// A number beyond the int range reads as INT_MAX.
int ReadDecimal(std::wstring_view text);

}  // namespace qf
