// What the starting window asks of the Boot WIM operation. Written only while
// the Boot WIM worker is idle; the operation reads it and leaves its exit
// code in it for the window to hand on.
#pragma once
#include <string>

namespace qf {

struct BootWimRequest {
    std::wstring wimPath;      // as the user gave it
    std::wstring fullWimPath;  // made absolute
    bool runRequested = false;
    std::wstring runFile;      // as entered; "[WIM]..." lies inside the WIM
    std::wstring fullRunPath;
    int status = 0;            // the launcher's Status
    bool noBoot = false;       // command line: configure only
    bool prompt = false;       // dialog: ask before restarting
    bool quiet = false;        // command line: no window, no question
    bool force = false;
    int forceDelay = 0;        // seconds; 0 none
    bool ignoreDriveType = false;
    bool matchDriveLetters = false;
    bool reset = false;
    bool remove = false;
    bool cvwBootWim = false;
    bool cvwWinRE = false;
    bool commandLine = false;

    int exitCode = 0;          // set by the operation
};

BootWimRequest& BootWim();

}  // namespace qf
