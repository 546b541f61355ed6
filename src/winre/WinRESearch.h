// The WinRE search's two workers: the search over every volume, which
// posts each WIM it keeps (kFoundWimMessage, wparam = a heap WimDetails the
// window takes over) and kSearchDoneMessage at its end, and the copy of a
// found WIM into the program's WinRE_Backup folder with its details file.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "core/BackgroundWorker.h"
#include "winre/WimDetails.h"

namespace qf {

// The options the search reads; the dialog writes them before a start.
struct SearchOptions {
    bool limitDepth = true;
    int limitValue = 4;
    bool loadDetails = true;
    bool alternates = false;
    bool networkDrives = false;
};
SearchOptions& WinRESearchOptions();

// Written by the search, read for the labels; exactness is not needed.
struct SearchCounters {
    std::atomic<int> volumes{0};
    std::atomic<int> folders{0};
    std::atomic<int> found{0};
    void Reset() { volumes = 0; folders = 0; found = 0; }
};
SearchCounters& WinRESearchCounters();

// The search's thread function: every root, then kSearchDoneMessage.
void WinRESearchWorker(WorkerState& state);

// Searches one root as the worker does (the folder walk alone, no done
// message); for the benchmark and the probe.
void SearchRoot(WorkerState& state, const std::wstring& root, const SearchOptions& options);

// The copy's parameter: a heap record that the worker frees.
struct CopyRequest {
    WimDetails details;  // the row's record, its full path the source
    std::wstring programFolder;
};
// The copy's thread function; ends with a finished note: "Copy completed"
// with code 1 (done) or 2 (cancelled) and the destination in detail, or
// code 2 with the error text.
void WimCopyWorker(WorkerState& state);

// Frees the found-WIM records still queued for window (after its workers
// have stopped): nothing else would ever take them.
void DiscardQueuedRecords(HWND window);

}  // namespace qf
