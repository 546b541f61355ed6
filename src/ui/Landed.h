// Windows of the menu and the pages that exist yet. A command whose window
// is missing stays greyed; each window flips its entry when it arrives.
#pragma once

namespace qf {

struct Landed {
    bool bootWim = true;         // Boot WIM window
    bool searchWinRE = true;     // WinRE search dialog
    bool extractWinRE = true;    // WinRE extraction dialog
    bool settingsSheet = true;   // settings property sheet; without it Settings edits the file
    bool pageWorkers = true;     // the requirements, USB 3 and build pages run their workers
    bool usb3Download = true;    // the USB 3 driver download; without it Next goes on without drivers
    bool winreDelivery = true;   // the installed WinRE's update and restore and the CVW deliveries
                                 // (build types 0, 1, 4, 5 on the QFWinRE build type page)
};

inline constexpr Landed kLanded{};

}  // namespace qf
