// Windows of the menu and the pages that exist yet. A command whose window
// is missing stays greyed; each window flips its entry when it arrives.
#pragma once

namespace qf {

struct Landed {
    bool bootWim = false;        // Boot WIM window
    bool searchWinRE = false;    // WinRE search dialog
    bool extractWinRE = true;    // WinRE extraction dialog
    bool settingsSheet = false;  // settings property sheet; without it Settings edits the file
    bool pageWorkers = false;    // the requirements, USB 3 and build pages run their workers
};

inline constexpr Landed kLanded{};

}  // namespace qf
