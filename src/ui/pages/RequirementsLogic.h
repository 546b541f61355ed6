// The build requirements page: it runs the requirements check and turns
// the check's notes into its status line, bar, warnings and buttons.
#pragma once
#include <string>

#include "ui/pages/PageView.h"

namespace qf {

struct ProgressNote;

struct RequirementsPage {
    bool unattended = false;
    bool ignoreWarnings = false;  // the setting when the page became active
    bool cancelRequested = false;
    int warningCount = 0;
    std::wstring warningsText;  // each warning and CR LF
    int barUpper = 100;
};

// Set active: a fresh run. The window side then clears the uninterruptible
// flag, makes a new build ID and starts the check.
PageView RequirementsActivate(RequirementsPage& page, bool ignoreWarnings, bool unattended);

// One note of the check (the caller frees it).
PageView RequirementsNote(RequirementsPage& page, const ProgressNote& note, PageTextLoader text);

// Cancel while the check runs and may be interrupted.
PageView RequirementsCancel(RequirementsPage& page, PageTextLoader text);

// The bar's position for a progress note's position and stage.
int RequirementsBarPosition(int position, int stage);

}  // namespace qf
