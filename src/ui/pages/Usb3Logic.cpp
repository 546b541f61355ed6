/*
 * Drives the USB 3 drivers page through a download: activation, start, cancel and the worker's
 * notes each give a PageView to apply. Usb3Activate and Usb3DownloadStart both replace the page
 * record, so a second try starts without the cancel flag and bar limit of the first. Usb3Note
 * shows progress and prompts, presses Next after a success, and after a cancel or failure opens
 * the buttons for another try.
 */
#include "ui/pages/Usb3Logic.h"

#include "core/ProgressNote.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr int kStageMarqueeOn = 10;  // connecting: no size known yet
constexpr int kStageMarqueeOff = 11;

}  // namespace

PageView Usb3Activate(Usb3Page& page, bool downloadAvailable) {
    page = Usb3Page{};
    PageView v;
    v.bar.reset = true;
    v.download = ToggleOf(downloadAvailable);
    v.statusGroups = kOff;
    return v;
}

PageView Usb3DownloadStart(Usb3Page& page) {
    page = Usb3Page{};
    PageView v;
    v.statusGroups = kOn;
    v.download = kOff;
    v.bar.reset = true;
    return v;
}

PageView Usb3Cancel(Usb3Page& page, PageTextLoader text) {
    page.cancelRequested = true;
    PageView v;
    v.requestCancel = true;
    v.SetStatus(text(IDS_PG_USB3_CANCELING));
    v.bar.state = kBarError;
    return v;
}

PageView Usb3Note(Usb3Page& page, const ProgressNote& note, PageTextLoader text) {
    PageView v;
    switch (note.kind) {
        case kNoteStatus:
            if (note.code == kStatusText) {
                if (!page.cancelRequested) v.SetStatus(note.text);
            } else if (note.code == kStatusLicence) {
                // Unlike plain status texts, the licence question is shown even after a cancel
                // request, because its reply cell needs an answer.
                v.SetStatus(note.text);
                v.prompt = true;
            }
            break;
        case kNoteProgress:
            if (note.code == kStageMarqueeOn) {
                v.bar.marquee = kOn;
            } else if (note.code == kStageMarqueeOff) {
                v.bar.marquee = kOff;
                // Fills the bar at 10 of 10. The new limit is recorded so that the next note with
                // another range sends its own.
                page.barUpper = 10;
                v.bar.range = 10;
                v.bar.position = 10;
            } else {
                if (note.range != page.barUpper) {
                    page.barUpper = note.range;
                    v.bar.range = note.range;
                }
                v.bar.position = note.position;
            }
            break;
        case kNoteFinished: {
            // A cancel wins over a success that arrives later, so Next is not pressed by itself
            // after the user asked to stop.
            const bool canceled = note.code == 1 || page.cancelRequested;
            if (note.code == 0 && !canceled) {
                v.pressNext = true;
                break;
            }
            if (!canceled && note.code != 2) break;  // not a code of the download
            v.SetStatus(canceled ? text(IDS_PG_USB3_CANCELED) : note.text);
            v.commands.setButtons = true;
            v.commands.buttons = kButtonBack | kButtonNext;
            v.commands.viewLog = kMenuEnabled;
            v.bar.state = kBarError;
            v.download = kOn;
            break;
        }
        default: break;
    }
    return v;
}

}  // namespace qf
