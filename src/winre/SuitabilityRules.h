// Whether a selected WIM suits the running Windows as a QFWinRE source: the
// ordered findings, each with the texts of both forms of the check (the
// question of the interactive form, the log line and warning note of the
// reporting form). Plain records only, so that the tables test without a
// window.
#pragma once
#include <string>
#include <vector>

#include "winre/WimDetails.h"

namespace qf {

// The running Windows as the check compares it.
struct SuitabilityHost {
    int major = 0;
    int minor = 0;
    int build = 0;
    bool is64Bit = false;
};

enum class SuitabilityKind {
    NotWinRE,      // the WIM is refused; nothing else is asked
    Version,       // other major or minor version
    OlderBuild,    // both Windows 10 kernels, the WIM's build clearly older
    Architecture,  // not the running Windows' architecture
};

struct SuitabilityFinding {
    SuitabilityKind kind = SuitabilityKind::NotWinRE;
    std::wstring message;  // interactive: the error text or the question
    std::wstring logLine;  // reporting: the log line
    std::wstring note;     // reporting: the warning note's text
};

// A WinRE image by its image information, its file listing, or this
// program's QFWinRE build entry (present or marked).
bool IsWinREImage(const WimDetails& details);

// "(Windows 7)" ... "(Windows 11)", "(unknown version)".
std::wstring WindowsName(int major, int minor, int build, WimTextLoader text);

// The findings in the order they are asked: a WIM that is not WinRE gives
// the NotWinRE finding alone.
std::vector<SuitabilityFinding> SuitabilityFindings(const WimDetails& details, const SuitabilityHost& host,
                                                    WimTextLoader text);

}  // namespace qf
