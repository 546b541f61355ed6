// The booting files of a QFWinRE boot media tree, from the mounted image's
// Windows\Boot and the host's: which source each file comes from depends on
// the boot files source mode and on whether image and host share a bitness.
#pragma once
#include <string>

namespace qf {

struct BootFileSources {
    std::wstring imageWindows;  // the mounted image's Windows folder
    std::wstring hostWindows;   // the host's Windows folder
    std::wstring prog;          // the program folder: etfsboot.com, efisys.bin and ISO\ go there
    int mode = 3;               // resolved: 1 image then host, 2 prefer host, 3 prefer image
    bool architectureMatch = false;
    bool image64 = false;
    bool host64 = false;
};

// Copies every booting file the mode allows; a copy that fails leaves its
// target missing for the layout check to report.
void CopyQFWinREBootFiles(const BootFileSources& sources);

}  // namespace qf
