#include "ui/WizardRules.h"

namespace qf {
namespace {

constexpr int kWizardQFWinPE = 1;  // kProjectQFWinPE, without the build's headers

int Enabled(bool on) { return on ? kMenuEnabled : kMenuGreyed; }

}  // namespace

int PageIndex(int page) {
    for (int i = 0; i < kPageCount; ++i)
        if (kPageOrder[i] == page) return i;
    return -1;
}

bool IsExteriorPage(int page) { return page == kPageWelcome || page == kPageComplete; }

int BuildTypePage(int projectType) { return projectType == kWizardQFWinPE ? kPageWinPeType : kPageWinReType; }

int NextPage(int page, const NavigationFacts& f) {
    switch (page) {
        case kPageWelcome: return kPageProject;
        case kPageProject: return kPageRequirements;
        case kPageRequirements:
            if (f.unattended) return kPageCreating;
            return f.usb3Needed ? kPageUsb3 : BuildTypePage(f.projectType);
        case kPageUsb3: return BuildTypePage(f.projectType);
        case kPageWinReType:
        case kPageWinPeType: return kPageSummary;
        case kPageSummary: return kPageCreating;
        case kPageCreating: return kPageComplete;
        default: return kPageNone;
    }
}

int BackPage(int page, const NavigationFacts& f) {
    switch (page) {
        case kPageProject: return kPageWelcome;
        case kPageRequirements:
        case kPageUsb3: return kPageProject;  // the check runs again on the way forward
        case kPageWinReType:
        case kPageWinPeType: return f.usb3Needed ? kPageUsb3 : kPageProject;
        case kPageSummary: return BuildTypePage(f.projectType);
        default: return kPageNone;
    }
}

PageCommands CommandsFor(int page, int phase, const CommandHost& host, const Landed& landed, bool unattended) {
    PageCommands c;
    const int bootWim = Enabled(host.windows7OrLater && landed.bootWim);
    const int search = Enabled(host.windows7OrLater && landed.searchWinRE);
    const int extract = Enabled(host.extractAvailable && landed.extractWinRE);
    auto tools = [&](int state) { c.bootWim = c.searchWinRE = c.extractWinRE = state; };
    auto hostTools = [&] {
        c.bootWim = bootWim;
        c.searchWinRE = search;
        c.extractWinRE = extract;
    };
    auto buttons = [&](int b) {
        c.setButtons = true;
        c.buttons = b;
    };
    switch (page) {
        case kPageWelcome:
            if (phase == kPhaseCreated) {
                tools(kMenuGreyed);
                break;
            }
            buttons(kButtonNext);
            c.settings = c.viewLog = kMenuEnabled;
            hostTools();
            break;
        case kPageProject:
            buttons(kButtonBack | kButtonNext);
            c.settings = c.viewLog = kMenuEnabled;
            hostTools();
            break;
        case kPageRequirements:
        case kPageCreating:
            if (phase == kPhaseEnded) {
                c.viewLog = kMenuEnabled;
                break;
            }
            if (unattended) c.hideBackNext = true;
            else buttons(kButtonNone);
            c.nextLabel = kNextNormal;
            c.viewLog = kMenuGreyed;
            if (page == kPageRequirements) {
                c.settings = kMenuGreyed;
                tools(kMenuGreyed);
            }
            break;
        case kPageUsb3:
            if (phase == kPhaseWorking) {
                buttons(kButtonNone);
                c.viewLog = kMenuGreyed;
                break;
            }
            if (phase == kPhaseEnded) {
                buttons(kButtonBack | kButtonNext);
                c.viewLog = kMenuEnabled;
                break;
            }
            buttons(kButtonBack | kButtonNext);
            c.nextLabel = kNextNormal;
            c.settings = kMenuGreyed;
            c.viewLog = kMenuEnabled;
            tools(kMenuGreyed);
            break;
        case kPageWinReType:
        case kPageWinPeType:
            buttons(kButtonBack | kButtonNext);
            c.nextLabel = kNextNormal;
            c.viewLog = kMenuEnabled;
            break;
        case kPageSummary:
            buttons(kButtonBack | kButtonNext);
            c.nextLabel = kNextStart;
            c.viewLog = kMenuEnabled;
            break;
        case kPageComplete:
            buttons(kButtonFinish);
            c.nextLabel = kNextNormal;
            c.viewLog = kMenuEnabled;
            hostTools();
            break;
        default:
            break;
    }
    return c;
}

CancelDecision DecideCancel(const CancelFacts& f) {
    if (!f.workerRunning) return kCancelClose;
    switch (f.page) {
        case kPageRequirements: return f.uninterruptibleStep ? kCancelBeep : kCancelRequest;
        case kPageUsb3: return kCancelRequest;
        case kPageCreating:
            if (f.restoreBuild) return kCancelRefuseRestore;
            return f.cancelRequested ? kCancelBeep : kCancelAsk;
        default: return kCancelClose;
    }
}

SidePanelGeometry SidePanelLayout(long clientRight, long clientBottom, double sx, double sy, bool scaledIcon) {
    SidePanelGeometry g;
    g.left = static_cast<long>(10 * sx);
    g.top = static_cast<long>(10 * sy);
    g.right = static_cast<long>(0.29 * clientRight);
    g.bottom = clientBottom - static_cast<long>(10 * sy);
    g.centre = g.left + (g.right - g.left + 1) / 2;
    g.iconSize = scaledIcon ? static_cast<long>(100 * sx) : 64;
    g.iconX = g.centre - g.iconSize / 2;
    g.iconY = g.bottom - static_cast<long>(20 * sy) - g.iconSize;
    g.smallFontHeight = static_cast<long>(24 * sx);
    g.largeFontHeight = static_cast<long>(48 * sx);
    g.textY = g.bottom - static_cast<long>(50 * sy) - g.iconSize;
    g.largeTextX = g.centre - static_cast<long>(11 * sx);
    return g;
}

}  // namespace qf
