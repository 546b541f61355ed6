/*
 * Turns the build worker's notes and the user's cancel into changes of the creating page, returned
 * as a PageView that the window side applies. CreatingActivate has to run first, since it replaces
 * the CreatingPage record that the other functions read and update. CreatingNote then sends a note
 * by its kind to the status text, to Progress or to Finished, which picks between going on,
 * closing the sheet and showing the error.
 */
#include "ui/pages/CreatingLogic.h"

#include "core/ProgressNote.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr int kMarqueeMark = -5;  // an overall value that switches the item bar's marquee
constexpr int kMarqueeOn = 1000;
constexpr int kMarqueeOff = 1001;
constexpr int kStageDrivers = 14;  // DISM's driver notes: their text is the status too

// page.shown keeps the worker's text without the prefix, so the canceling text goes in front once
// however many notes follow a cancel.
std::wstring ShownText(const CreatingPage& page, PageTextLoader text) {
    return page.cancelRequested ? text(IDS_PG_BUILD_CANCELING) + page.shown : page.shown;
}

void Status(PageView& v, std::wstring s) {
    v.setStatus = true;
    v.status = std::move(s);
}

void Progress(CreatingPage& page, const ProgressNote& note, PageView& v, PageTextLoader text) {
    // The mark is negative, so without the return below such a note would be taken for one that
    // has no overall value, and its position would move the item bar.
    if (note.overall == kMarqueeMark) {
        if (note.code == kMarqueeOn) {
            v.item.marquee = kOn;
        } else if (note.code == kMarqueeOff) {
            v.item.marquee = kOff;
            page.itemUpper = note.range != 0 ? note.range : 100;
            v.item.range = page.itemUpper;
            v.item.position = note.position;
        }
        return;
    }
    if (note.range != page.itemUpper) {
        page.itemUpper = note.range;
        v.item.range = note.range;
    }
    v.item.position = note.position;
    // An overall value from the worker wins; otherwise the stage decides. Stage 1 at position 50
    // gives 10 + 50 * 40 / 100 = 30.
    int overall = note.overall >= 0 ? note.overall : CreatingOverallPosition(note.position, note.range, note.code);
    if (note.overall < 0 && note.code == kStageDrivers) {
        page.shown = note.text;
        Status(v, ShownText(page, text));
    }
    if (overall >= 0) {
        v.bar.position = overall;
        v.taskbarValue = overall;
    }
}

void Finished(CreatingPage& page, const ProgressNote& note, int exitCode, PageView& v, PageTextLoader text) {
    v.commands.viewLog = kMenuEnabled;
    // Code 0 is success, 1 a cancel, and other codes a failure whose text comes with the note.
    if (note.code == 0) {
        Status(v, text(IDS_PG_BUILD_FINISHED));
        v.waitForThread = true;
        if (page.unattended) {
            v.startMediaWriter = page.mediaOption;
            v.closeSheet = true;
        } else {
            v.pressNext = true;
        }
        return;
    }
    Status(v, note.code == 1 ? text(IDS_PG_BUILD_CANCELED) : note.text);
    v.finishReadsExit = true;
    v.commands.setButtons = true;
    v.commands.buttons = kButtonFinish;
    for (BarView* bar : {&v.bar, &v.item}) {
        bar->state = kBarError;
        bar->repaint = true;
    }
    v.taskbarState = kBarError;
    if (page.unattended) {
        // A failure that the worker gave no exit code of its own must not
        // end the program with 0.
        if (note.code == 1 || exitCode == 0) v.exitCode = 1;
        v.closeSheet = true;
    }
}

}  // namespace

// Most stages map their own 0 to 100 onto a slice of the overall bar, for example stage 2 onto 50
// to 90. The driver stage divides by its range instead: position 3 of range 4 gives 50 + 15 / 4 =
// 53, and a zero range gives -1 rather than a division by zero.
int CreatingOverallPosition(int p, int range, int stage) {
    switch (stage) {
        case 1: return 10 + p * 40 / 100;
        case 2: return 50 + p * 40 / 100;
        case 3: return 5 + p * 15 / 100;
        case 4: return 90 + p * 5 / 100;
        case 5: return 95 + p * 5 / 100;
        case 10: return 20 + p * 20 / 100;
        case 11: return 55 + p * 15 / 100;
        case 12: return 70 + p * 20 / 100;
        case kStageDrivers: return range != 0 ? 50 + 5 * p / range : -1;
        default: return -1;
    }
}

PageView CreatingActivate(CreatingPage& page, bool unattended, bool mediaOption) {
    page = CreatingPage{};
    page.unattended = unattended;
    page.mediaOption = mediaOption;
    PageView v;
    v.bar.reset = true;
    v.item.reset = true;
    return v;
}

PageView CreatingCancel(CreatingPage& page, PageTextLoader text) {
    page.cancelRequested = true;
    PageView v;
    v.requestCancel = true;
    Status(v, ShownText(page, text));
    v.bar.state = v.item.state = kBarError;
    v.taskbarState = kBarError;
    return v;
}

PageView CreatingNote(CreatingPage& page, const ProgressNote& note, int exitCode, PageTextLoader text) {
    PageView v;
    switch (note.kind) {
        case kNoteStatus:
            if (note.code == kStatusText) {
                page.shown = note.text;
                Status(v, ShownText(page, text));
            } else if (note.code == kStatusYesNo || note.code == kStatusRetryCancel || note.code == kStatusOk) {
                v.prompt = true;
            }
            break;
        case kNoteProgress: Progress(page, note, v, text); break;
        case kNoteFinished: Finished(page, note, exitCode, v, text); break;
        default: break;
    }
    return v;
}

}  // namespace qf
