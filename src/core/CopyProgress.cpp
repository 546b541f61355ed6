/*
 * Turns the system's copy callbacks into percent notes for the worker's window, and answers each
 * callback with whether the copy goes on or is cancelled. Notes are thinned by one remembered
 * percentage that all calls share.
 */
#include "core/CopyProgress.h"

#include <atomic>

#include "core/BackgroundWorker.h"

namespace qf {
namespace {
// One value for the whole process: the routine has no per-copy memory.
std::atomic<int32_t> lastPostedPercentage{-1};
}  // namespace

int32_t CopyPercentage(int64_t totalSize, int64_t transferred, bool streamStart) {
    if (streamStart) return 0;
    if (totalSize <= 0) return 100;  // nothing to copy: avoid 0/0
    // 2 of 3 bytes gives 66, because the cast cuts off the fraction.
    return static_cast<int32_t>(static_cast<double>(transferred) * 100.0 / static_cast<double>(totalSize));
}

DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER,
                                   LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID userData) {
    auto* state = static_cast<WorkerState*>(userData);
    if (state == nullptr || state->window == nullptr) return PROGRESS_CONTINUE;
    bool streamStart = reason == CALLBACK_STREAM_SWITCH;
    int32_t percentage = CopyPercentage(totalSize.QuadPart, transferred.QuadPart, streamStart);
    if (streamStart || percentage != lastPostedPercentage.load()) {
        // The percentage is remembered only after a successful post, so a note that failed is
        // tried again at the next call.
        if (PostNote(*state, ProgressNote::Progress(percentage, 100, kNoOverall, state->phase)))
            lastPostedPercentage.exchange(percentage);
    }
    return state->CancelRequested() && state->copyAbort == 1 ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

}  // namespace qf
