// The wizard pages' logic: what each note, choice and machine state makes a
// page show and do.
#include <gtest/gtest.h>

#include "build/BuildConfig.h"
#include "core/ProgressNote.h"
#include "core/ResourceText.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/pages/BuildTypeLogic.h"
#include "ui/pages/CreatingLogic.h"
#include "ui/pages/RequirementsLogic.h"
#include "ui/pages/SummaryLogic.h"
#include "ui/pages/Usb3Logic.h"

using namespace qf;

namespace {

std::wstring Text(unsigned number) { return ResourceText::Load(number).Wide(); }

ProgressNote Status(std::wstring text, int code = 0) { return ProgressNote(kNoteStatus, std::move(text), code); }
ProgressNote Finished(int code, std::wstring text = L"Done") { return ProgressNote(kNoteFinished, std::move(text), code); }
ProgressNote Progress(int position, int range, int overall, int stage) {
    ProgressNote n(kNoteProgress, L"", stage);
    n.position = position;
    n.range = range;
    n.overall = overall;
    return n;
}

// Requirements page ------------------------------------------------------

enum Action { kNone, kPressNext, kClose, kWaitUser };

TEST(RequirementsPage, FinishedCodeByCancelIgnoreAndMode) {
    const std::wstring passed = L"Build requirements passed", canceled = L"Build canceled",
                       oneWarning = L"A warning exists. Please review it before continuing.";
    struct Case {
        int code;
        bool cancel, ignore, unattended;
        std::wstring status;  // empty: the status stays
        int barState;
        bool setButtons;
        int buttons;
        Action action;
        int exitCode;
    } cases[] = {
        {0, false, false, false, passed, kBarKeep, false, 0, kPressNext, -1},
        {0, true, false, false, canceled, kBarError, true, kButtonBack, kNone, -1},  // the cancel counts first
        {3, false, true, false, passed, kBarKeep, false, 0, kPressNext, -1},
        {3, true, true, false, passed, kBarKeep, false, 0, kPressNext, -1},  // ignored warnings pass even so
        {3, true, true, true, passed, kBarKeep, false, 0, kPressNext, -1},
        {3, false, false, false, oneWarning, kBarPaused, true, kButtonBack | kButtonNext, kWaitUser, -1},
        {3, true, false, false, canceled, kBarError, true, kButtonBack, kNone, -1},
        {30, false, false, false, L"Build not required.", kBarKeep, false, 0, kClose, 0},
        {30, true, false, true, canceled, kBarError, false, 0, kClose, 1},
        {21, false, false, false, L"Error: Unable to locate WinRE.", kBarError, true, kButtonBack, kNone, -1},
        {2, false, false, false, L"Error: Corvane not found.", kBarError, true, kButtonBack, kNone, -1},
        {2, false, false, true, L"Error: Corvane not found.", kBarError, false, 0, kClose, -1},
        {2, true, false, false, canceled, kBarError, true, kButtonBack, kNone, -1},
        {1, false, false, false, canceled, kBarError, true, kButtonBack, kNone, -1},
        {1, false, true, true, canceled, kBarError, false, 0, kClose, 1},
        {7, false, false, false, L"", kBarKeep, false, 0, kNone, -1},  // not a code of the check
        {7, true, false, true, canceled, kBarError, false, 0, kClose, 1},
    };
    for (const Case& c : cases) {
        RequirementsPage page;
        RequirementsActivate(page, c.ignore, c.unattended);
        if (c.code == 3 && !c.ignore) RequirementsNote(page, Status(L"Ostrane not installed.", 1), Text);
        if (c.cancel) RequirementsCancel(page, Text);
        std::wstring text = c.code == 21 ? L"Error: Unable to locate WinRE." : L"Error: Corvane not found.";
        PageView v = RequirementsNote(page, Finished(c.code, c.code == 2 || c.code == 21 ? text : L"Done"), Text);
        SCOPED_TRACE(testing::Message() << "code " << c.code << " cancel " << c.cancel << " ignore " << c.ignore
                                        << " unattended " << c.unattended);
        EXPECT_EQ(v.setStatus, !c.status.empty());
        if (!c.status.empty()) { EXPECT_EQ(v.status, c.status); }
        EXPECT_EQ(v.bar.state, c.barState);
        EXPECT_EQ(v.commands.setButtons, c.setButtons);
        if (c.setButtons) { EXPECT_EQ(v.commands.buttons, c.buttons); }
        EXPECT_EQ(v.pressNext, c.action == kPressNext);
        EXPECT_EQ(v.closeSheet, c.action == kClose);
        EXPECT_EQ(v.stopWorker, c.action == kClose);
        EXPECT_EQ(v.exitCode, c.exitCode);
        EXPECT_EQ(v.searchLink, c.code == 21 && !c.cancel ? kOn : kKeep);
        const bool ended = c.barState != kBarKeep;
        EXPECT_EQ(v.commands.viewLog, ended ? kMenuEnabled : kMenuUnchanged);
        if (c.action == kPressNext || c.status == L"Build not required.") { EXPECT_EQ(v.bar.position, 100); }
    }
}

TEST(RequirementsPage, WarningsAccumulateUnlessIgnored) {
    RequirementsPage page;
    PageView start = RequirementsActivate(page, false, false);
    EXPECT_TRUE(start.bar.reset);
    EXPECT_EQ(start.warnings, kOff);
    EXPECT_EQ(start.searchLink, kOff);
    EXPECT_EQ(start.ignoreChecked, kOff);
    EXPECT_TRUE(start.setWarningsText);
    EXPECT_EQ(start.warningsText, L"");

    PageView first = RequirementsNote(page, Status(L"Ostrane not installed or invalid path specified.", 1), Text);
    EXPECT_EQ(first.warnings, kOn);
    EXPECT_EQ(first.bar.state, kBarPaused);
    EXPECT_EQ(first.warningsText, L"Ostrane not installed or invalid path specified.\r\n");
    EXPECT_FALSE(first.setStatus);
    PageView second = RequirementsNote(page, Status(L"Varnum not installed.", 1), Text);
    EXPECT_EQ(second.warningsText, L"Ostrane not installed or invalid path specified.\r\nVarnum not installed.\r\n");
    EXPECT_EQ(RequirementsNote(page, Finished(3), Text).status, L"Warnings exist. Please review them before continuing.");

    // With IgnoreWarnings a warning note changes nothing, and a new run starts empty.
    PageView ignored = RequirementsActivate(page, true, false);
    EXPECT_EQ(ignored.ignoreChecked, kOn);
    PageView quiet = RequirementsNote(page, Status(L"Varnum not installed.", 1), Text);
    EXPECT_EQ(quiet.warnings, kKeep);
    EXPECT_FALSE(quiet.setWarningsText);
    EXPECT_EQ(quiet.bar.state, kBarKeep);
    EXPECT_EQ(page.warningCount, 0);
}

TEST(RequirementsPage, TextsAfterACancelAndTheCancelItself) {
    RequirementsPage page;
    RequirementsActivate(page, false, false);
    EXPECT_EQ(RequirementsNote(page, Status(L"Locating DISM"), Text).status, L"Locating DISM");
    PageView cancel = RequirementsCancel(page, Text);
    EXPECT_TRUE(cancel.requestCancel);
    EXPECT_EQ(cancel.status, L"Build canceled. Please wait...");
    EXPECT_EQ(cancel.bar.state, kBarError);
    EXPECT_FALSE(RequirementsNote(page, Status(L"Verification complete"), Text).setStatus);
    // Question codes other than the warning one are not the check's.
    EXPECT_FALSE(RequirementsNote(page, Status(L"x|y", 2), Text).setWarningsText);
}

TEST(RequirementsPage, ProgressRangeOnlyWhenItDiffersAndStagePositions) {
    struct Case {
        int position, stage, bar;
    } cases[] = {{16, 0, 16}, {0, 3, 50}, {99, 3, 74}, {100, 3, 75}, {3, 3, 50}, {0, 4, 75}, {50, 4, 87},
                 {100, 4, 100}, {50, 5, 40}, {99, 5, 59}, {0, 6, 60}, {50, 6, 80}, {77, 9, 77}};
    for (const Case& c : cases) EXPECT_EQ(RequirementsBarPosition(c.position, c.stage), c.bar) << c.stage;

    RequirementsPage page;
    RequirementsActivate(page, false, false);
    PageView same = RequirementsNote(page, Progress(32, 100, 32, 0), Text);
    EXPECT_EQ(same.bar.range, -1);
    EXPECT_EQ(same.bar.position, 32);
    PageView other = RequirementsNote(page, Progress(5, 10, -1, 0), Text);
    EXPECT_EQ(other.bar.range, 10);
    EXPECT_EQ(RequirementsNote(page, Progress(6, 10, -1, 0), Text).bar.range, -1);
    EXPECT_EQ(RequirementsNote(page, Progress(40, 100, -1, 3), Text).bar.position, 60);
}

// Creating-build page ----------------------------------------------------

TEST(CreatingPage, OverallBarByStage) {
    struct Case {
        int position, range, stage, overall;
    } cases[] = {
        {0, 100, 1, 10},   {50, 100, 1, 30},  {100, 100, 1, 50}, {50, 100, 2, 70},  {100, 100, 2, 90},
        {0, 100, 3, 5},    {99, 100, 3, 19},  {100, 100, 4, 95}, {60, 100, 4, 93},  {100, 100, 5, 100},
        {40, 100, 5, 97},  {50, 100, 10, 30}, {100, 100, 11, 70}, {33, 100, 11, 59}, {50, 100, 12, 80},
        {3, 4, 14, 53},    {4, 4, 14, 55},    {1, 0, 14, -1},    {50, 100, 7, -1},  {50, 100, 13, -1},
        {50, 100, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreatingOverallPosition(c.position, c.range, c.stage), c.overall) << "stage " << c.stage;
}

TEST(CreatingPage, ProgressNotes) {
    CreatingPage page;
    PageView start = CreatingActivate(page, false, false);
    EXPECT_TRUE(start.bar.reset);
    EXPECT_TRUE(start.item.reset);

    // An overall value wins at any stage and the taskbar follows it.
    for (int stage : {0, 3, 7, 14}) {
        PageView v = CreatingNote(page, Progress(20, 100, 37, stage), 0, Text);
        EXPECT_EQ(v.bar.position, 37) << stage;
        EXPECT_EQ(v.taskbarValue, 37) << stage;
        EXPECT_EQ(v.item.position, 20);
        EXPECT_FALSE(v.setStatus);
    }
    PageView unchanged = CreatingNote(page, Progress(60, 100, -1, 7), 0, Text);
    EXPECT_EQ(unchanged.bar.position, -1);
    EXPECT_EQ(unchanged.taskbarValue, -1);
    EXPECT_EQ(unchanged.item.position, 60);

    PageView copy = CreatingNote(page, Progress(40, 100, -1, 3), 0, Text);
    EXPECT_EQ(copy.bar.position, 11);
    EXPECT_EQ(copy.taskbarValue, 11);

    // Stage 14: the driver's text is the status; with range 0 the overall bar stays.
    PageView driver = CreatingNote(page, ProgressNote(kNoteProgress, L"Adding driver 2 of 4", 14), 0, Text);
    EXPECT_TRUE(driver.setStatus);
    EXPECT_EQ(driver.status, L"Adding driver 2 of 4");
    EXPECT_EQ(driver.bar.position, -1);
    EXPECT_EQ(driver.item.range, 0);
    ProgressNote counted(kNoteProgress, L"Adding driver 2 of 4", 14);
    counted.position = 2;
    counted.range = 4;
    EXPECT_EQ(CreatingNote(page, counted, 0, Text).bar.position, 52);

    // -5 switches the item bar's marquee; a higher stage does nothing.
    PageView on = CreatingNote(page, Progress(13, 100, -5, 1000), 0, Text);
    EXPECT_EQ(on.item.marquee, kOn);
    EXPECT_EQ(on.item.position, -1);
    EXPECT_EQ(on.bar.position, -1);
    PageView off = CreatingNote(page, Progress(25, 0, -5, 1001), 0, Text);
    EXPECT_EQ(off.item.marquee, kOff);
    EXPECT_EQ(off.item.range, 100);
    EXPECT_EQ(off.item.position, 25);
    PageView higher = CreatingNote(page, Progress(25, 100, -5, 1002), 0, Text);
    EXPECT_EQ(higher.item.marquee, kKeep);
    EXPECT_EQ(higher.item.position, -1);
    EXPECT_EQ(higher.bar.position, -1);
}

TEST(CreatingPage, StatusTextsCancelAndPrompts) {
    CreatingPage page;
    CreatingActivate(page, false, false);
    EXPECT_EQ(CreatingNote(page, Status(L"Mounting WinRE image"), 0, Text).status, L"Mounting WinRE image");
    PageView cancel = CreatingCancel(page, Text);
    EXPECT_TRUE(cancel.requestCancel);
    EXPECT_EQ(cancel.status, L"Canceling build. Please wait...\nMounting WinRE image");
    EXPECT_EQ(cancel.bar.state, kBarError);
    EXPECT_EQ(cancel.item.state, kBarError);
    EXPECT_EQ(cancel.taskbarState, kBarError);
    EXPECT_EQ(CreatingNote(page, Status(L"Unmounting WinRE image"), 0, Text).status,
              L"Canceling build. Please wait...\nUnmounting WinRE image");
    for (int code : {1, 2, 3}) EXPECT_TRUE(CreatingNote(page, Status(L"Mount Error|m", code), 0, Text).prompt) << code;
    PageView other = CreatingNote(page, Status(L"x", 4), 0, Text);
    EXPECT_FALSE(other.prompt);
    EXPECT_FALSE(other.setStatus);
}

TEST(CreatingPage, FinishedByCodeAndMode) {
    struct Case {
        int code;
        bool unattended, media;
        int exitBefore;
        std::wstring status;
        bool failed;
        int exitCode;
    } cases[] = {
        {0, false, false, 0, L"Finished", false, -1},
        {0, true, true, 0, L"Finished", false, -1},
        {0, true, false, 0, L"Finished", false, -1},
        {1, false, false, 0, L"Canceled", true, -1},
        {2, false, false, 0, L"Error: Unable to save WinRE image.", true, -1},
        {1, true, false, 0, L"Canceled", true, 1},
        {1, true, false, 200, L"Canceled", true, 1},
        {2, true, false, 202, L"Error: Unable to save WinRE image.", true, -1},  // the worker's code stays
        {2, true, false, 0, L"Error: Unable to save WinRE image.", true, 1},    // never a failure with 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " unattended " << c.unattended);
        CreatingPage page;
        CreatingActivate(page, c.unattended, c.media);
        std::wstring text = c.code == 2 ? L"Error: Unable to save WinRE image." : L"Done";
        PageView v = CreatingNote(page, Finished(c.code, text), c.exitBefore, Text);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.commands.viewLog, kMenuEnabled);
        EXPECT_EQ(v.finishReadsExit, c.failed);
        EXPECT_EQ(v.commands.setButtons, c.failed);
        if (c.failed) { EXPECT_EQ(v.commands.buttons, kButtonFinish); }
        EXPECT_EQ(v.bar.state, c.failed ? kBarError : kBarKeep);
        EXPECT_EQ(v.item.state, c.failed ? kBarError : kBarKeep);
        EXPECT_EQ(v.bar.repaint, c.failed);
        EXPECT_EQ(v.taskbarState, c.failed ? kBarError : kBarKeep);
        EXPECT_EQ(v.waitForThread, !c.failed);
        EXPECT_EQ(v.pressNext, !c.failed && !c.unattended);
        EXPECT_EQ(v.closeSheet, c.unattended);
        EXPECT_EQ(v.startMediaWriter, !c.failed && c.media);
        EXPECT_EQ(v.exitCode, c.exitCode);
    }
}

// USB 3 drivers page -----------------------------------------------------

TEST(Usb3Page, DownloadNotesAndEnds) {
    Usb3Page page;
    PageView start = Usb3Activate(page, false);
    EXPECT_EQ(start.download, kOff);  // no download yet: Next goes on without drivers
    EXPECT_EQ(start.statusGroups, kOff);
    EXPECT_EQ(Usb3Activate(page, true).download, kOn);
    PageView go = Usb3DownloadStart(page);
    EXPECT_EQ(go.statusGroups, kOn);
    EXPECT_EQ(go.download, kOff);
    EXPECT_EQ(Usb3Note(page, Progress(0, 0, -1, 10), Text).bar.marquee, kOn);
    PageView sized = Usb3Note(page, Progress(0, 0, -1, 11), Text);
    EXPECT_EQ(sized.bar.marquee, kOff);
    EXPECT_EQ(sized.bar.range, 10);
    EXPECT_EQ(sized.bar.position, 10);
    EXPECT_TRUE(Usb3Note(page, Status(L"Licence", kStatusLicence), Text).prompt);
    EXPECT_TRUE(Usb3Note(page, Finished(0), Text).pressNext);
    EXPECT_FALSE(Usb3Note(page, Finished(5), Text).commands.setButtons);
    PageView failed = Usb3Note(page, Finished(2, L"Error: Download failed."), Text);
    EXPECT_EQ(failed.status, L"Error: Download failed.");
    EXPECT_EQ(failed.commands.buttons, kButtonBack | kButtonNext);
    EXPECT_EQ(failed.download, kOn);
    EXPECT_EQ(Usb3Cancel(page, Text).status, L"Canceled. Please wait...");
    EXPECT_FALSE(Usb3Note(page, Status(L"Downloading"), Text).setStatus);
    PageView canceled = Usb3Note(page, Finished(0), Text);
    EXPECT_FALSE(canceled.pressNext);
    EXPECT_EQ(canceled.status, L"USB 3 drivers canceled.");
}

// Build type pages -------------------------------------------------------

WinReTypeFacts Machine() {
    WinReTypeFacts f;
    f.installedLocated = true;
    f.corvaneUsable = f.qfLauncherUsable = true;
    f.backupPresent = true;
    f.bootFileSupport = true;
    f.winreDelivery = true;
    return f;
}

TEST(WinReTypePage, EnablingRules) {
    struct Case {
        const char* name;
        void (*change)(WinReTypeFacts&);
        bool modify, restore, cvw, bootFile, selectedTexts;
    } cases[] = {
        {"installed WinRE", [](WinReTypeFacts&) {}, true, true, true, true, false},
        {"no WinRE", [](WinReTypeFacts& f) { f.installedLocated = false; }, false, false, false, true, false},
        {"no WinRE, CVW BootWIM mode",
         [](WinReTypeFacts& f) { f.installedLocated = false; f.cvwBootWimMode = true; }, false, false, true, true,
         false},
        {"no backup", [](WinReTypeFacts& f) { f.backupPresent = false; }, true, false, true, true, false},
        {"Corvane too old", [](WinReTypeFacts& f) { f.corvaneUsable = false; }, true, true, false, true, false},
        {"QFLauncher too old", [](WinReTypeFacts& f) { f.qfLauncherUsable = false; }, true, true, false, true,
         false},
        {"no boot file support", [](WinReTypeFacts& f) { f.bootFileSupport = false; }, true, true, true, false,
         false},
        {"selected WIM without replace",
         [](WinReTypeFacts& f) { f.useSelectedWim = true; f.selectedWimSet = true; }, false, false, false, true,
         false},
        {"selected WIM with replace",
         [](WinReTypeFacts& f) { f.useSelectedWim = f.selectedWimSet = f.allowReplace = true; }, true, true, true,
         true, true},
        {"selected source, no WIM set",
         [](WinReTypeFacts& f) { f.useSelectedWim = true; f.allowReplace = true; }, false, false, true, true, false},
        {"selected WIM, CVW BootWIM mode",
         [](WinReTypeFacts& f) { f.useSelectedWim = f.selectedWimSet = true; f.cvwBootWimMode = true; }, false,
         false, true, true, false},
        {"deliveries missing", [](WinReTypeFacts& f) { f.winreDelivery = false; }, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        WinReTypeFacts f = Machine();
        c.change(f);
        WinReTypeView v = WinReTypeShow(f, Text);
        EXPECT_EQ(v.modifyEnabled, c.modify) << c.name;
        EXPECT_EQ(v.restoreEnabled, c.restore) << c.name;
        EXPECT_EQ(v.cvwEnabled, c.cvw) << c.name;
        EXPECT_EQ(v.bootFileEnabled, c.bootFile) << c.name;
        EXPECT_EQ(v.selectedRestoreTexts, c.selectedTexts) << c.name;
    }
    WinReTypeFacts f = Machine();
    f.winreDelivery = false;
    EXPECT_TRUE(WinReTypeShow(f, Text).modifyAllowed);  // the statics follow the machine, not the deliveries
}

TEST(WinReTypePage, SelectionFallsBackToBootMediaWhenItsRadioIsDisabled) {
    struct Case {
        int type;
        void (*change)(WinReTypeFacts&);
        int selected, type_after;
    } cases[] = {
        {kBuildModifyWinRE, [](WinReTypeFacts&) {}, IDC_TYPE_MODIFY, kBuildModifyWinRE},
        {kBuildModifyWinRE, [](WinReTypeFacts& f) { f.installedLocated = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
        {kBuildRestoreWinRE, [](WinReTypeFacts&) {}, IDC_TYPE_RESTORE, kBuildRestoreWinRE},
        {kBuildRestoreWinRE, [](WinReTypeFacts& f) { f.backupPresent = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
        {kBuildCvwWinRE, [](WinReTypeFacts&) {}, IDC_TYPE_CVW, kBuildCvwWinRE},
        {kBuildCvwBootWim, [](WinReTypeFacts& f) { f.corvaneUsable = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
        {kBuildBootFile, [](WinReTypeFacts&) {}, IDC_TYPE_BOOT_FILE, kBuildBootFile},
        {kBuildBootFile, [](WinReTypeFacts& f) { f.bootFileSupport = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
        {kBuildBootMedia, [](WinReTypeFacts& f) { f.installedLocated = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
        {kBuildRestoreWinRE, [](WinReTypeFacts& f) { f.winreDelivery = false; }, IDC_TYPE_MEDIA, kBuildBootMedia},
    };
    for (const Case& c : cases) {
        WinReTypeFacts f = Machine();
        f.buildType = c.type;
        c.change(f);
        WinReTypeView v = WinReTypeShow(f, Text);
        EXPECT_EQ(v.selected, c.selected) << c.type;
        EXPECT_EQ(v.buildType, c.type_after) << c.type;
    }
}

TEST(WinReTypePage, StatusTextOfTheInstalledWinRE) {
    ImagePrograms plain;
    plain.isRecoveryEnvironment = true;
    ImagePrograms winpe;
    ImagePrograms built;
    built[kImageQFWinREBuild].p1 = 1;
    built[kImageQFWinREBuild].is64Bit = true;
    built[kImageCorvane].present = true;
    built[kImageCorvane].p1 = 3;
    built[kImageCorvane].versionText = L"3.6.1";
    ImagePrograms markerOnly;  // a QFWinPE marker without Corvane, 32-bit
    markerOnly[kImageQFWinPEBuild].present = true;
    ImagePrograms unknownCorvane;
    unknownCorvane[kImageQFWinREBuild].present = true;
    unknownCorvane[kImageQFWinPEBuild].present = true;  // QFWinRE is named first
    unknownCorvane[kImageCorvane].present = true;
    struct Case {
        const ImagePrograms* programs;
        bool located, skip, windows7;
        std::wstring text;
    } cases[] = {
        {&plain, true, false, false, L"Contains WinRE (QFWinRE not found)"},
        {&winpe, true, false, false, L"Contains WinPE (QFWinPE/RE not found)"},
        {&built, true, false, false, L"Contains QFWinRE x64 with Corvane 3.6.1"},
        {&markerOnly, true, false, false, L"Contains QFWinPE"},
        {&unknownCorvane, true, false, false, L"Contains QFWinRE with Corvane " + Text(IDS_WIMD_FOUND_UNKNOWN_VERSION)},
        {&built, false, false, false, L"Not found"},
        {&built, true, true, false, L"Unknown, not checked"},
        {&built, false, true, false, L"Unknown, not checked"},
        {&built, true, false, true, L"WinRE (QFWinRE status not supported in Windows 7)"},
    };
    for (const Case& c : cases) {
        WinReTypeFacts f = Machine();
        f.programs = c.programs;
        f.installedLocated = c.located;
        f.skipStatusCheck = c.skip;
        f.windows7 = c.windows7;
        EXPECT_EQ(WinReStatusText(f, Text), c.text);
    }
}

TEST(WinReTypePage, CvwRadioTextAndTypesOfTheRadios) {
    WinReTypeFacts f = Machine();
    EXPECT_EQ(WinReTypeShow(f, Text).cvwText, L"Create QFWinRE WIM for use with Corvane Reb&oot (CVW WinRE)");
    f.cvwBootWimMode = true;
    EXPECT_EQ(WinReTypeShow(f, Text).cvwText, L"Create QFWinRE WIM for use with Corvane Reb&oot (CVW BootWIM)");
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_MODIFY, false, 2), kBuildModifyWinRE);
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_MEDIA, false, 3), kBuildBootMedia);
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_RESTORE, false, 2), kBuildRestoreWinRE);
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_BOOT_FILE, false, 2), kBuildBootFile);
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_CVW, true, 2), kBuildCvwBootWim);
    EXPECT_EQ(WinReTypeOfRadio(IDC_TYPE_CVW, false, 2), kBuildCvwWinRE);
    EXPECT_EQ(WinReTypeOfRadio(0, false, 3), kBuildBootFile);  // nothing selected: the type stays
}

TEST(WinPeTypePage, KitImagesForceTheArchitecture) {
    struct Case {
        bool x86, amd64;
        int stored, shown;
    } cases[] = {{true, true, kArchX86, kArchX86}, {true, true, kArchAmd64, kArchAmd64},
                 {false, true, kArchX86, kArchAmd64}, {true, false, kArchAmd64, kArchX86}};
    for (const Case& c : cases) {
        WinPeTypeView v = WinPeTypeShow(c.x86, c.amd64, c.stored, true, false);
        EXPECT_EQ(v.architecture, c.shown);
        EXPECT_EQ(v.x86Enabled, c.x86);
        EXPECT_EQ(v.amd64Enabled, c.amd64);
        EXPECT_TRUE(v.bootFileChecked);
        EXPECT_FALSE(v.bootFileEnabled);
    }
    EXPECT_TRUE(WinPeTypeShow(true, true, 0, false, true).bootFileEnabled);
    EXPECT_EQ(WinPeBuildType(true), kBuildBootFile);
    EXPECT_EQ(WinPeBuildType(false), kBuildBootMedia);
}

// Summary and closing pages ---------------------------------------------

TEST(SummaryPage, LinesByProjectAndType) {
    const std::wstring source = L"Build Source: Windows 10 Pro WinRE\r\n\r\n";
    struct Case {
        int project, type, arch;
        bool bootFile;
        std::wstring lines;
    } cases[] = {
        {kProjectQFWinRE, kBuildModifyWinRE, 1, false, L"Build Type: Modify installed WinRE"},
        {kProjectQFWinRE, kBuildRestoreWinRE, 1, false, L"Build Type: Restore WinRE"},
        {kProjectQFWinRE, kBuildBootMedia, 1, false, L"Build Type: Create boot media (CD/UFD/ISO)"},
        {kProjectQFWinRE, kBuildBootFile, 1, false, L"Build Type: Create boot file"},
        {kProjectQFWinRE, kBuildCvwBootWim, 1, false, L"Build Type: CVW BootWIM"},
        {kProjectQFWinRE, kBuildCvwWinRE, 1, false, L"Build Type: CVW WinRE (update installed WinRE)"},
        {kProjectQFWinPE, kBuildBootMedia, kArchAmd64, false,
         L"Build Architecture: AMD64 (64-bit)\r\n\r\nBuild Type: Create boot media (CD/UFD/ISO)"},
        {kProjectQFWinPE, kBuildRestoreWinRE, kArchX86, true,
         L"Build Architecture: x86 (32-bit)\r\n\r\nBuild Type: Create boot file"},  // a QFWinPE never restores
    };
    for (const Case& c : cases) {
        SummaryFacts f{c.project, c.type, c.arch, c.bootFile, L"Windows 10 Pro WinRE"};
        std::wstring project = c.project == kProjectQFWinPE ? L"Project Type: QFWinPE" : L"Project Type: QFWinRE";
        EXPECT_EQ(SummaryText(f, Text), project + L"\r\n\r\n" + c.lines + L"\r\n\r\n" + source);
    }
}

TEST(CompletePage, TitleTextAndFinishByType) {
    const std::wstring done = L"Build finished successfully.";
    struct Case {
        int project, type;
        std::wstring title, closing;
        bool shown, exitText, media;
    } cases[] = {
        {kProjectQFWinRE, kBuildModifyWinRE, done,
         L"The installed Windows Recovery Environment (WinRE) has been updated.", true, true, false},
        {kProjectQFWinRE, kBuildRestoreWinRE, L"Restore operation complete.", L"", false, true, false},
        {kProjectQFWinRE, kBuildBootMedia, done, L"Click Finish to run Pressel and create the boot media.", true,
         false, true},
        {kProjectQFWinRE, kBuildBootFile, done, L"The boot file QFWinRE.bin has been created.", true, true, false},
        {kProjectQFWinPE, kBuildBootFile, done, L"The boot file QFWinPE.bin has been created.", true, true, false},
        {kProjectQFWinRE, kBuildCvwBootWim, done, L"", true, true, false},
        {kProjectQFWinRE, kBuildCvwWinRE, done,
         L"The installed Windows Recovery Environment (WinRE) has been updated.", true, true, false},
        {kProjectQFWinPE, kBuildBootMedia, done, L"Click Finish to run Pressel and create the boot media.", true,
         false, true},
    };
    for (const Case& c : cases) {
        CompleteView v = CompleteShow(c.project, c.type, Text);
        EXPECT_EQ(v.title, c.title) << c.type;
        EXPECT_EQ(v.closing, c.closing) << c.type;
        EXPECT_EQ(v.closingShown, c.shown) << c.type;
        EXPECT_EQ(v.finishReadsExit, c.exitText) << c.type;
        EXPECT_EQ(v.startsMediaWriter, c.media) << c.type;
    }
}

}  // namespace
