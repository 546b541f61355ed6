// The unattended build's choices that need no window: which build the
// command line asks for, and the titles of its two pages.
#pragma once
#include <string>

namespace qf {

enum class UnattendedEntry;

// What the command line (or the Boot WIM command) asked for.
struct UnattendedRequest {
    bool cvw = false;        // /cvw
    int cvwValue = 0;        // its number; 1 asks for CVW BootWIM
    bool useCvwBootWim = false;  // [CVWWinRE] UseCVWBootWIM
    bool rebuild = false;    // /rebuild
    bool qfwinpe = false;    // /qfwinpe
    bool x86 = false;        // /32
};

struct UnattendedChoice {
    int projectType = 0;
    int buildType = 0;
    int architecture = 0;
    bool switchedToBootWim = false;  // /cvw without :1 turned into CVW BootWIM by the setting
    bool testRebuild = false;        // ask the mode whether the current build can be used
};

UnattendedChoice ChooseUnattendedBuild(UnattendedEntry entry, const UnattendedRequest& request);

struct UnattendedTitles {
    std::wstring requirements;
    std::wstring creating;
};

// requirementsBase and creatingBase are the pages' own titles ("Build
// Requirements", "Creating Build") in the program's language.
UnattendedTitles UnattendedPageTitles(int projectType, int architecture, int buildType,
                                      const std::wstring& requirementsBase, const std::wstring& creatingBase);

}  // namespace qf
