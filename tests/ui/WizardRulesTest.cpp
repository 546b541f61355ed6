#include <gtest/gtest.h>

#include "ui/WizardRules.h"

using namespace qf;

namespace {

constexpr int kRE = 0, kPE = 1;

TEST(WizardNavigation, EveryPageByProjectUsb3AndMode) {
    struct Case {
        int page, project;
        bool usb3, unattended;
        int next, back;
    } cases[] = {
        {kPageWelcome, kRE, false, false, kPageProject, kPageNone},
        {kPageProject, kPE, true, false, kPageRequirements, kPageWelcome},
        {kPageRequirements, kRE, false, false, kPageWinReType, kPageProject},
        {kPageRequirements, kPE, false, false, kPageWinPeType, kPageProject},
        {kPageRequirements, kRE, true, false, kPageUsb3, kPageProject},
        {kPageRequirements, kPE, true, true, kPageCreating, kPageProject},  // unattended skips the choices
        {kPageRequirements, kRE, false, true, kPageCreating, kPageProject},
        {kPageUsb3, kRE, true, false, kPageWinReType, kPageProject},
        {kPageUsb3, kPE, true, false, kPageWinPeType, kPageProject},
        {kPageWinReType, kRE, false, false, kPageSummary, kPageProject},  // Back skips the requirements page
        {kPageWinReType, kRE, true, false, kPageSummary, kPageUsb3},
        {kPageWinPeType, kPE, true, false, kPageSummary, kPageUsb3},
        {kPageWinPeType, kPE, false, false, kPageSummary, kPageProject},
        {kPageSummary, kRE, false, false, kPageCreating, kPageWinReType},
        {kPageSummary, kPE, true, false, kPageCreating, kPageWinPeType},
        {kPageCreating, kRE, false, false, kPageComplete, kPageNone},
        {kPageComplete, kPE, false, false, kPageNone, kPageNone},
        {4711, kRE, false, false, kPageNone, kPageNone},
    };
    for (const Case& c : cases) {
        NavigationFacts facts{c.project, c.usb3, c.unattended};
        EXPECT_EQ(NextPage(c.page, facts), c.next) << c.page << " project " << c.project << " usb3 " << c.usb3;
        EXPECT_EQ(BackPage(c.page, facts), c.back) << c.page << " project " << c.project << " usb3 " << c.usb3;
    }
}

TEST(WizardNavigation, Usb3NeededOnlyWithTheSettingAndMissingDrivers) {
    EXPECT_TRUE(Usb3Needed(true, false));
    EXPECT_FALSE(Usb3Needed(true, true));
    EXPECT_FALSE(Usb3Needed(false, false));
}

TEST(WizardNavigation, PagesInSheetOrder) {
    EXPECT_EQ(PageIndex(kPageWelcome), 0);
    EXPECT_EQ(PageIndex(kPageUsb3), 3);
    EXPECT_EQ(PageIndex(kPageComplete), 8);
    EXPECT_EQ(PageIndex(1), -1);
    EXPECT_TRUE(IsExteriorPage(kPageWelcome));
    EXPECT_TRUE(IsExteriorPage(kPageComplete));
    EXPECT_FALSE(IsExteriorPage(kPageSummary));
}

const CommandHost kVista{false, false};
const CommandHost kWin81{true, false};
const CommandHost kWin10{true, true};
constexpr Landed kAllLanded{true, true, true, true, true};
// The defaults follow what has landed; this is the state before any window did.
constexpr Landed kNoneLanded{false, false, false, false, false};

TEST(WizardCommands, ButtonsAndMenusPerPage) {
    struct Case {
        int page, phase;
        bool unattended;
        bool setButtons;
        int buttons;
        bool hide;
        int next, settings, viewLog, tools;
    } cases[] = {
        {kPageWelcome, kPhaseCreated, false, false, 0, false, kNextUnchanged, kMenuUnchanged, kMenuUnchanged, kMenuGreyed},
        {kPageWelcome, kPhaseActive, false, true, kButtonNext, false, kNextUnchanged, kMenuEnabled, kMenuEnabled, kMenuEnabled},
        {kPageProject, kPhaseActive, false, true, kButtonBack | kButtonNext, false, kNextUnchanged, kMenuEnabled, kMenuEnabled, kMenuEnabled},
        {kPageRequirements, kPhaseActive, false, true, kButtonNone, false, kNextNormal, kMenuGreyed, kMenuGreyed, kMenuGreyed},
        {kPageRequirements, kPhaseActive, true, false, 0, true, kNextNormal, kMenuGreyed, kMenuGreyed, kMenuGreyed},
        {kPageRequirements, kPhaseEnded, false, false, 0, false, kNextUnchanged, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageUsb3, kPhaseActive, false, true, kButtonBack | kButtonNext, false, kNextNormal, kMenuGreyed, kMenuEnabled, kMenuGreyed},
        {kPageUsb3, kPhaseWorking, false, true, kButtonNone, false, kNextUnchanged, kMenuUnchanged, kMenuGreyed, kMenuUnchanged},
        {kPageUsb3, kPhaseEnded, false, true, kButtonBack | kButtonNext, false, kNextUnchanged, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageWinReType, kPhaseActive, false, true, kButtonBack | kButtonNext, false, kNextNormal, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageWinPeType, kPhaseActive, false, true, kButtonBack | kButtonNext, false, kNextNormal, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageSummary, kPhaseActive, false, true, kButtonBack | kButtonNext, false, kNextStart, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageCreating, kPhaseActive, false, true, kButtonNone, false, kNextNormal, kMenuUnchanged, kMenuGreyed, kMenuUnchanged},
        {kPageCreating, kPhaseActive, true, false, 0, true, kNextNormal, kMenuUnchanged, kMenuGreyed, kMenuUnchanged},
        {kPageCreating, kPhaseEnded, false, false, 0, false, kNextUnchanged, kMenuUnchanged, kMenuEnabled, kMenuUnchanged},
        {kPageComplete, kPhaseActive, false, true, kButtonFinish, false, kNextNormal, kMenuUnchanged, kMenuEnabled, kMenuEnabled},
    };
    for (const Case& c : cases) {
        PageCommands got = CommandsFor(c.page, c.phase, kWin10, kAllLanded, c.unattended);
        SCOPED_TRACE(testing::Message() << "page " << c.page << " phase " << c.phase << " unattended " << c.unattended);
        EXPECT_EQ(got.setButtons, c.setButtons);
        if (c.setButtons) {
            EXPECT_EQ(got.buttons, c.buttons);
        }
        EXPECT_EQ(got.hideBackNext, c.hide);
        EXPECT_EQ(got.nextLabel, c.next);
        EXPECT_EQ(got.settings, c.settings);
        EXPECT_EQ(got.viewLog, c.viewLog);
        EXPECT_EQ(got.bootWim, c.tools);
        EXPECT_EQ(got.searchWinRE, c.tools);
        EXPECT_EQ(got.extractWinRE, c.tools);
    }
}

TEST(WizardCommands, ToolsByWindowsVersionAndLandedWindows) {
    struct Case {
        CommandHost host;
        Landed landed;
        int bootWim, search, extract;
    } cases[] = {
        {kVista, kAllLanded, kMenuGreyed, kMenuGreyed, kMenuGreyed},  // Windows 7 tools only from 6.1
        {kWin81, kAllLanded, kMenuEnabled, kMenuEnabled, kMenuGreyed},  // extraction needs Windows 10
        {kWin10, kAllLanded, kMenuEnabled, kMenuEnabled, kMenuEnabled},
        {kWin10, kNoneLanded, kMenuGreyed, kMenuGreyed, kMenuGreyed},  // no window yet: greyed
        {kWin10, Landed{false, true, false, false, false}, kMenuGreyed, kMenuEnabled, kMenuGreyed},
    };
    for (int page : {kPageWelcome, kPageProject, kPageComplete}) {
        for (const Case& c : cases) {
            PageCommands got = CommandsFor(page, kPhaseActive, c.host, c.landed, false);
            EXPECT_EQ(got.bootWim, c.bootWim) << page;
            EXPECT_EQ(got.searchWinRE, c.search) << page;
            EXPECT_EQ(got.extractWinRE, c.extract) << page;
        }
    }
    // Pages that leave the tools alone do so on every Windows.
    for (const Case& c : cases) EXPECT_EQ(CommandsFor(kPageSummary, kPhaseActive, c.host, c.landed, false).bootWim, kMenuUnchanged);
}

TEST(WizardCancel, Decisions) {
    struct Case {
        CancelFacts facts;
        CancelDecision decision;
    } cases[] = {
        {{kPageWelcome, false, false, false, false}, kCancelClose},
        {{kPageRequirements, false, true, false, false}, kCancelClose},  // nothing runs: close
        {{kPageRequirements, true, false, false, false}, kCancelRequest},
        {{kPageRequirements, true, true, false, false}, kCancelBeep},  // restoring a backup WIM
        {{kPageUsb3, true, false, false, false}, kCancelRequest},
        {{kPageUsb3, false, false, false, false}, kCancelClose},
        {{kPageCreating, true, false, false, false}, kCancelAsk},
        {{kPageCreating, true, false, false, true}, kCancelBeep},  // second Cancel while winding down
        {{kPageCreating, true, false, true, false}, kCancelRefuseRestore},
        {{kPageCreating, true, false, true, true}, kCancelRefuseRestore},
        {{kPageCreating, false, false, true, true}, kCancelClose},  // the cancelled build has ended
        {{kPageSummary, true, false, false, false}, kCancelClose},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideCancel(c.facts), c.decision) << c.facts.page;
}

TEST(WizardPlacement, SheetRunAndWaitAndAbout) {
    long x = 0, y = 0;
    // The sheet: 503 x 386 plus the menu bar on a 1024 x 768 monitor.
    long height = SheetHeightWithMenu(386, true, 19);
    EXPECT_EQ(height, 405);
    EXPECT_EQ(SheetHeightWithMenu(386, false, 19), 386);
    MonitorOrigin({0, 0, 1024, 768}, 503, height, x, y);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 181);
    CentredOrigin({0, 0, 1024, 768}, 503, height, x, y);  // over Corvane's window the other rounding
    EXPECT_EQ(x, 261);
    MonitorOrigin({1024, 0, 2304, 1024}, 751, 591, x, y);  // a second monitor at 144 DPI
    EXPECT_EQ(x, 1288);
    EXPECT_EQ(y, 216);
    RunAndWaitOrigin({0, 0, 900, 600}, 300, 90, x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 155);
    RunAndWaitOrigin({260, 181, 763, 586}, 297, 97, x, y);
    EXPECT_EQ(x, 363);
    EXPECT_EQ(y, 268);
}

TEST(WizardSidePanel, GeometryAtOneAndOneAndAHalf) {
    // Client 497 x 314 at 96 DPI with the scaled logo.
    SidePanelGeometry g = SidePanelLayout(497, 314, 1.0, 1.0, true);
    EXPECT_EQ(g.left, 10);
    EXPECT_EQ(g.top, 10);
    EXPECT_EQ(g.right, 144);  // int(0.29 * 497)
    EXPECT_EQ(g.bottom, 304);
    EXPECT_EQ(g.centre, 77);  // 10 + 135 / 2
    EXPECT_EQ(g.iconSize, 100);
    EXPECT_EQ(g.iconX, 27);
    EXPECT_EQ(g.iconY, 184);
    EXPECT_EQ(g.smallFontHeight, 24);
    EXPECT_EQ(g.largeFontHeight, 48);
    EXPECT_EQ(g.textY, 154);
    EXPECT_EQ(g.largeTextX, 66);
    EXPECT_EQ(g.SmallTextX(29), 37);

    g = SidePanelLayout(745, 471, 1.5, 1.5, true);
    EXPECT_EQ(g.left, 15);
    EXPECT_EQ(g.right, 216);   // int(216.05)
    EXPECT_EQ(g.bottom, 456);
    EXPECT_EQ(g.centre, 116);  // 15 + 202 / 2
    EXPECT_EQ(g.iconSize, 150);
    EXPECT_EQ(g.iconX, 41);
    EXPECT_EQ(g.iconY, 276);  // 456 - 30 - 150
    EXPECT_EQ(g.smallFontHeight, 36);
    EXPECT_EQ(g.largeFontHeight, 72);
    EXPECT_EQ(g.textY, 231);  // 456 - 75 - 150
    EXPECT_EQ(g.largeTextX, 100);  // 116 - int(16.5)

    // Without scaled icon loading the logo is 64 px whatever the DPI.
    g = SidePanelLayout(745, 471, 1.5, 1.5, false);
    EXPECT_EQ(g.iconSize, 64);
    EXPECT_EQ(g.iconX, 116 - 32);
    EXPECT_EQ(g.iconY, 456 - 30 - 64);
    EXPECT_EQ(g.textY, 456 - 75 - 64);
}

}  // namespace
