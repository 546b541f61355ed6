/*
 * Pure state changes for the licence choice: each function takes values and returns new ones,
 * without touching a window.
 */
#include "ui/LicenceRules.h"

namespace qf {

LicenceView LicenceOpened(bool textLoaded) {
    LicenceView v;
    v.acceptEnabled = textLoaded;
    return v;
}

LicenceView LicenceChosen(LicenceView view, bool accept) {
    // ACCEPT without a loaded text changes nothing.
    if (accept && !view.acceptEnabled) return view;
    view.declineChecked = !accept;
    view.okEnabled = accept;
    return view;
}

int32_t LicenceReply(bool okPressed, bool acceptChecked) { return okPressed && acceptChecked ? 2 : 1; }

}  // namespace qf
