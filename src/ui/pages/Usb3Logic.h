// The USB 3 drivers page: the download and its notes.
#pragma once
#include "ui/pages/PageView.h"

namespace qf {

struct ProgressNote;

struct Usb3Page {
    bool cancelRequested = false;
    int barUpper = 100;
};

// downloadAvailable: the download worker exists (else Next goes on without drivers).
PageView Usb3Activate(Usb3Page& page, bool downloadAvailable);
// "Download": the window side then starts the worker.
PageView Usb3DownloadStart(Usb3Page& page);
PageView Usb3Cancel(Usb3Page& page, PageTextLoader text);
// prompt set for the licence question (status code 4): the window shows the
// agreements and answers the reply cell.
PageView Usb3Note(Usb3Page& page, const ProgressNote& note, PageTextLoader text);

}  // namespace qf
