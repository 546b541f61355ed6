// The creating-build page: it runs the build (or the installed WinRE's
// restore) and shows its notes on the status text, two bars and the
// taskbar button.
#pragma once
#include <string>

#include "ui/pages/PageView.h"

namespace qf {

struct ProgressNote;

struct CreatingPage {
    bool unattended = false;
    bool mediaOption = false;  // unattended with the md option: Pressel after a success
    bool cancelRequested = false;
    std::wstring shown;  // the status text as the worker gave it
    int itemUpper = 100;
};

// Set active: a fresh run; the window side then starts the worker.
PageView CreatingActivate(CreatingPage& page, bool unattended, bool mediaOption);

// The user confirmed the cancel question.
PageView CreatingCancel(CreatingPage& page, PageTextLoader text);

// One note of the worker (the caller frees it); exitCode is the process
// exit code now, which an unattended failure must not leave at 0.
PageView CreatingNote(CreatingPage& page, const ProgressNote& note, int exitCode, PageTextLoader text);

// The overall bar's position for a progress note without an overall value;
// -1 leaves the bar as it is.
int CreatingOverallPosition(int position, int range, int stage);

}  // namespace qf
