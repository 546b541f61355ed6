// The program's worker slots, one per window or group of windows. They exist
// for the whole run; a slot runs at most one thread at a time.
#pragma once
#include "core/BackgroundWorker.h"

namespace qf {

struct WorkerSlots {
    BackgroundWorker wizard;      // requirements check, USB 3 download, build, WinRE restore
    BackgroundWorker runAndWait;  // the run-and-wait dialog's command line
    BackgroundWorker bootWim;     // the Boot WIM operation
    BackgroundWorker search;      // WinRE search
    BackgroundWorker copy;        // copy of a found WIM
    BackgroundWorker extraction;  // WinRE extraction from Windows media
    BackgroundWorker paths;       // the programs' versions for the Program Paths page
};

WorkerSlots& Workers();

}  // namespace qf
