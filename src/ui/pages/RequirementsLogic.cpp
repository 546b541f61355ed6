/*
 * Turns the notes of the requirements check into changes of its page and decides whether the
 * wizard may go on. RequirementsActivate replaces the page record; RequirementsNote then collects
 * warnings in it and hands the closing note to Finished, which weighs the result code against the
 * cancel flag and the ignore setting kept there. A pass presses Next, warnings leave the choice to
 * the user, and a failure leads back or, when unattended, closes the sheet.
 */
#include "ui/pages/RequirementsLogic.h"

#include "core/ProgressNote.h"
#include "modes/RequirementsCheck.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr int kCheckNotRequired = 30;  // an automated CVW build that needs no rebuild
constexpr int kCheckWarningNote = 1;   // a status note's code that marks a warning

void Buttons(PageView& v, int buttons) {
    v.commands.setButtons = true;
    v.commands.buttons = buttons;
}

// The check ended without a way on: the user may read the log and go back.
void Failed(const RequirementsPage& page, PageView& v) {
    v.bar.state = kBarError;
    v.commands.viewLog = kMenuEnabled;
    if (page.unattended) {
        v.stopWorker = true;
        v.closeSheet = true;
    } else {
        Buttons(v, kButtonBack);
    }
}

PageView Finished(RequirementsPage& page, const ProgressNote& note, PageTextLoader text) {
    PageView v;
    const int code = note.code;
    // Warnings the user chose to ignore pass even after a cancel request.
    if (code == kCheckPassedWithWarnings && page.ignoreWarnings) {
        v.SetStatus(text(IDS_PG_REQ_PASSED));
        v.bar.position = 100;
        v.pressNext = true;
        return v;
    }
    // A cancel request outranks the result code, so a check that still passed after the request
    // ends as canceled.
    if (code == kCheckCanceled || page.cancelRequested) {
        v.SetStatus(text(IDS_PG_REQ_CANCELED));
        if (page.unattended) v.exitCode = 1;
        Failed(page, v);
        return v;
    }
    switch (code) {
        case kCheckPassed:
            v.SetStatus(text(IDS_PG_REQ_PASSED));
            v.bar.position = 100;
            v.pressNext = true;
            break;
        case kCheckPassedWithWarnings:
            v.SetStatus(text(page.warningCount >= 2 ? IDS_PG_REQ_WARNINGS : IDS_PG_REQ_WARNING));
            Buttons(v, kButtonBack | kButtonNext);
            v.bar.position = 100;
            v.bar.state = kBarPaused;
            v.commands.viewLog = kMenuEnabled;
            break;
        // Needing no rebuild counts as success: the sheet closes with exit code 0, unattended or
        // not.
        case kCheckNotRequired:
            v.SetStatus(text(IDS_PG_REQ_NOT_REQUIRED));
            v.bar.position = 100;
            v.stopWorker = true;
            v.exitCode = 0;
            v.closeSheet = true;
            break;
        case kCheckWinRENotFound:
            v.searchLink = kOn;
            [[fallthrough]];
        case kCheckFailed:
            v.SetStatus(note.text);
            Failed(page, v);
            break;
        default:
            break;  // not a code of the check
    }
    return v;
}

}  // namespace

// Stages are slices of the bar: 3 and 4 cover 50 to 75 and 75 to 100, 5 and 6 cover 20 to 60 and
// 60 to 100. Position 50 in stage 5 gives 20 + 50 * 40 / 100 = 40. Other stages pass the position
// through.
int RequirementsBarPosition(int p, int stage) {
    switch (stage) {
        case 3: return 50 + p * 25 / 100;
        case 4: return 75 + p * 25 / 100;
        case 5: return 20 + p * 40 / 100;
        case 6: return 60 + p * 40 / 100;
        default: return p;
    }
}

PageView RequirementsActivate(RequirementsPage& page, bool ignoreWarnings, bool unattended) {
    page = RequirementsPage{};
    page.unattended = unattended;
    page.ignoreWarnings = ignoreWarnings;
    PageView v;
    v.bar.reset = true;
    v.searchLink = kOff;
    v.warnings = kOff;
    v.ignoreChecked = ToggleOf(ignoreWarnings);
    // warningsText is still empty here, so this clears the warnings of an earlier run from the
    // edit.
    v.setWarningsText = true;
    return v;
}

PageView RequirementsNote(RequirementsPage& page, const ProgressNote& note, PageTextLoader text) {
    PageView v;
    switch (note.kind) {
        case kNoteStatus:
            if (note.code == kStatusText) {
                // After a cancel request late status texts are dropped, so the canceling text
                // stays until the closing note.
                if (!page.cancelRequested) v.SetStatus(note.text);
            } else if (note.code == kCheckWarningNote && !page.ignoreWarnings) {
                ++page.warningCount;
                // The page's edit is overwritten as a whole, so the view carries the text gathered
                // so far and not just the new warning.
                page.warningsText += note.text + L"\r\n";
                v.warnings = kOn;
                v.setWarningsText = true;
                v.warningsText = page.warningsText;
                v.bar.state = kBarPaused;
            }
            break;
        case kNoteProgress:
            if (note.range != page.barUpper) {
                page.barUpper = note.range;
                v.bar.range = note.range;
            }
            v.bar.position = RequirementsBarPosition(note.position, note.code);
            break;
        case kNoteFinished:
            return Finished(page, note, text);
        default:
            break;
    }
    return v;
}

PageView RequirementsCancel(RequirementsPage& page, PageTextLoader text) {
    page.cancelRequested = true;
    PageView v;
    v.requestCancel = true;
    v.SetStatus(text(IDS_PG_REQ_CANCELING));
    v.bar.state = kBarError;
    return v;
}

}  // namespace qf
