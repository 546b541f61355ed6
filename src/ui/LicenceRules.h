// The licence agreements dialog's states, apart from the dialog.
#pragma once
#include <cstdint>

namespace qf {

struct LicenceView {
    bool acceptEnabled = false;
    bool okEnabled = false;
    bool declineChecked = true;
};

// On opening: DECLINE checked, OK off, ACCEPT only when the text was loaded.
LicenceView LicenceOpened(bool textLoaded);
// A click on ACCEPT (true) or DECLINE (false).
LicenceView LicenceChosen(LicenceView view, bool accept);
// The reply cell's value: OK gives 2 with ACCEPT checked, else 1; Cancel and
// the close box give 1.
int32_t LicenceReply(bool okPressed, bool acceptChecked);

}  // namespace qf
