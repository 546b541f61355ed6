// The window side of pages 3-9: the frame's page procedure hands each
// page's own events here, and these apply what the page logic decides.
#pragma once
#include <windows.h>

#include "ui/WizardRules.h"

namespace qf {

// The page became active (after the frame's buttons and menu).
void ActivatePage(HWND page, int id);
// Next or Back: stop the page's worker and keep what the user chose.
void LeavePage(HWND page, int id);
// What the Cancel rule needs to know of the page now.
CancelFacts PageCancelFacts(int id);
// Carries out the Cancel rule's answer while the sheet stays open.
void AnswerPageCancel(HWND page, int id, CancelDecision decision);
// A worker's note (wParam of the note message); always freed.
void ReceivePageNote(HWND page, int id, WPARAM wParam);
// Finish (or the "E&xit" that replaces it) on pages 8 and 9.
void FinishPage(HWND page, int id);
// A radio button's click: the page's other radios of the same choice are
// unchecked here (Wine left them checked). False for any other control.
// The USB 3 page's Download button starts the download here too.
bool ClickPageRadio(HWND page, int id, int control);
// A click (or Enter) on a page's link; false when it is not the page's own.
bool ClickPageLink(HWND page, int id, UINT_PTR control);

}  // namespace qf
