// The wizard frame's decisions as plain functions: page sequence, buttons
// and menu states per page, the Cancel rule, window placements and the side
// panel's geometry. No window is touched here.
#pragma once

#include "ui/CentringRules.h"
#include "ui/Landed.h"

namespace qf {

// Pages are named by their dialog numbers; 0 means "no page".
enum WizardPage : int {
    kPageNone = 0,
    kPageWelcome = 132,
    kPageProject = 107,
    kPageRequirements = 108,
    kPageUsb3 = 144,
    kPageWinReType = 109,
    kPageWinPeType = 148,
    kPageSummary = 133,
    kPageCreating = 134,
    kPageComplete = 135,
};
inline constexpr int kPageCount = 9;
inline constexpr int kPageOrder[kPageCount] = {kPageWelcome,  kPageProject,   kPageRequirements,
                                               kPageUsb3,     kPageWinReType, kPageWinPeType,
                                               kPageSummary,  kPageCreating,  kPageComplete};
// Index in the sheet, -1 for an unknown dialog number.
int PageIndex(int page);
// Pages 1 and 9 hide the header and paint the side panel.
bool IsExteriorPage(int page);

struct NavigationFacts {
    int projectType = 0;  // 0 QFWinRE, 1 QFWinPE
    bool usb3Needed = false;
    bool unattended = false;
};

// USB 3 needed: the download setting is on and the drivers are not ready.
inline bool Usb3Needed(bool downloadSetting, bool driversReady) { return downloadSetting && !driversReady; }
int BuildTypePage(int projectType);
// Where Next and Back lead; kPageNone where the sheet offers no move.
int NextPage(int page, const NavigationFacts& facts);
int BackPage(int page, const NavigationFacts& facts);

// Wizard buttons; the bits are the sheet's own (back 1, next 2, finish 4).
enum WizardButton : int { kButtonNone = 0, kButtonBack = 1, kButtonNext = 2, kButtonFinish = 4 };
enum MenuState : int { kMenuUnchanged = 0, kMenuEnabled = 1, kMenuGreyed = 2 };
enum NextLabel : int { kNextUnchanged = 0, kNextNormal = 1, kNextStart = 2 };
enum PagePhase : int {
    kPhaseCreated = 0,  // the page's window was just made (page 1 greys the tools)
    kPhaseActive = 1,   // the page became active (a worker page starts its worker)
    kPhaseWorking = 2,  // a worker page's own action runs (the USB 3 download)
    kPhaseEnded = 3,    // the worker page's worker ended
};

struct CommandHost {
    bool windows7OrLater = false;   // 6.1 or later
    bool extractAvailable = false;  // Windows 10 or later with the virtual disk functions bound
};

struct PageCommands {
    bool setButtons = false;  // the buttons below are posted to the sheet
    int buttons = kButtonNone;
    bool hideBackNext = false;  // unattended worker pages hide them instead
    int nextLabel = kNextUnchanged;
    int settings = kMenuUnchanged;
    int viewLog = kMenuUnchanged;
    int bootWim = kMenuUnchanged;
    int searchWinRE = kMenuUnchanged;
    int extractWinRE = kMenuUnchanged;
};

PageCommands CommandsFor(int page, int phase, const CommandHost& host, const Landed& landed, bool unattended);

// What Cancel, the close box and Exit do on the current page.
enum CancelDecision : int {
    kCancelClose = 0,          // the sheet closes
    kCancelRequest = 1,        // stay; request the worker's cancellation
    kCancelBeep = 2,           // stay; only beep
    kCancelAsk = 3,            // stay; ask whether to cancel the build
    kCancelRefuseRestore = 4,  // stay; a restore cannot be cancelled
};

struct CancelFacts {
    int page = kPageNone;
    bool workerRunning = false;
    bool uninterruptibleStep = false;  // requirements worker restoring a backup WIM
    bool restoreBuild = false;         // QFWinRE with the restore build type
    bool cancelRequested = false;      // page 8's flag
};

CancelDecision DecideCancel(const CancelFacts& facts);

// Placements, in screen pixels.
// The sheet's height with the menu bar that was attached after it was sized.
inline long SheetHeightWithMenu(long height, bool hasMenu, long menuBarHeight) {
    return hasMenu ? height + menuBarHeight : height;
}
// Centred on a monitor's whole rectangle (the rounding differs from CentredOrigin).
inline void MonitorOrigin(const CentringBox& monitor, long width, long height, long& x, long& y) {
    x = monitor.left + (monitor.right - monitor.left - width) / 2;
    y = monitor.top + (monitor.bottom - monitor.top - height) / 2;
}
// On the owner's vertical centre line, one third of the way down.
inline void RunAndWaitOrigin(const CentringBox& owner, long width, long height, long& x, long& y) {
    x = owner.left + (owner.right - owner.left) / 2 - width / 2;
    y = owner.top + (owner.bottom - owner.top) / 3 - height / 2;
}

// The painted side panel of the exterior pages.
struct SidePanelGeometry {
    long left = 0, top = 0, right = 0, bottom = 0;  // the white panel
    long centre = 0;
    long iconX = 0, iconY = 0, iconSize = 0;
    long smallFontHeight = 0, largeFontHeight = 0;
    long textY = 0;      // baseline start of both vertical words
    long largeTextX = 0;  // "Builder"; "QFWinPE/RE" goes SmallTextX(h) left of it
    long SmallTextX(long textHeight) const { return largeTextX - textHeight; }
};

// clientRight/clientBottom: the page's client size; scaledIcon: the system
// loads icons at any size (then the logo is 100 logical pixels, else 64 px).
SidePanelGeometry SidePanelLayout(long clientRight, long clientBottom, double scaleX, double scaleY,
                                  bool scaledIcon);

}  // namespace qf
