// The USB 3 driver download worker of the wizard's USB 3 page: the archive
// over HTTP, its digest, the licence question and the extraction into the
// program folder.
#pragma once
#include <string>

namespace qf {

struct WorkerState;

// What the page hands the worker through WorkerState::parameter; the record
// must outlive the worker thread.
struct Usb3DownloadRequest {
    std::wstring programFolder;  // no trailing "\"
    std::wstring webSite;        // the maker's site, ending in "/"
    std::wstring digest;         // [General] Win7PEUSB3SHA256 as read
};

// Worker body. Reports through notes only: status (code 0, and code 4 for the
// licence question through the reply cell), progress (range 100; stages 10
// and 11 around the drivers extraction) and one finished note with result
// 0 (extracted, or declined), 1 (cancelled) or 2 (failed).
void DownloadUsb3Drivers(WorkerState& state);

}  // namespace qf
