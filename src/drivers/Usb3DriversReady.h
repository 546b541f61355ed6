// Whether the current build choice can go ahead without a USB 3 download:
// only Windows 7 based sources lack USB 3 drivers of their own.
#pragma once
#include <string>

namespace qf {

struct Usb3Facts {
    int projectType = 0;           // 0 QFWinRE, 1 QFWinPE
    bool useSelectedWim = false;   // QFWinRE from a selected WIM instead of the installed WinRE
    int hostMajor = 0, hostMinor = 0;
    bool selectedWimVersionKnown = false;
    int selectedWimMajor = 0, selectedWimMinor = 0;
    int kitKind = 0;               // KitKind: 1 is the Windows 7 AIK
    bool zipPresent = false;       // <program folder>\Win7PEUSB3.zip
    bool x86Present = false;       // ...\Drivers_Win7PEUSB3\x86
    bool x64Present = false;       // ...\Drivers_Win7PEUSB3\x64
};

// The rule alone: true when the source is 6.2 or later (or a kit other than
// the AIK), else only when the archive and both driver folders exist.
bool Usb3DriversReady(const Usb3Facts& facts);

// The selected WIM's version as the requirements check read it; until a
// check has read it the version counts as unknown.
void SetSelectedWimVersion(int major, int minor);
void ForgetSelectedWimVersion();

// The test for the primary build configuration, the host and the program folder.
bool Usb3DriversReady();

}  // namespace qf
