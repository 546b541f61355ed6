// Worker slots: one background thread at a time per slot, and the state that
// the thread and its window share. A worker never touches a window; it posts
// notes and questions and polls atomic cells for answers. Nothing here takes
// a lock.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/ProgressNote.h"
#include "core/WinHandles.h"

namespace qf {

struct WorkerState {
    HWND window = nullptr;       // where notes go; written only while no thread runs
    void* parameter = nullptr;   // handed to the thread; written only while no thread runs
    std::atomic<uint8_t> cancel{0};
    std::atomic<int32_t> reply{0};
    int32_t phase = 0;           // stage code the progress callbacks put into their notes
    int32_t copyAbort = 0;       // 1: a set cancel flag also aborts a running file copy
    std::atomic<int32_t> pending{0};  // marker of the question waiting for its answer

    void RequestCancel() { cancel.exchange(1); }
    bool CancelRequested() const { return cancel.load() != 0; }
    // The window's answer to the open question (1 affirmative, 2 negative, 3 a third choice).
    void Answer(int32_t answer) { reply.exchange(answer); }
};

// A thread function; it ends by posting a finished note as its last act.
using WorkerFunction = void (*)(WorkerState& state);

class BackgroundWorker {
public:
    BackgroundWorker() = default;
    // Joins a running thread: the thread must not outlive the state it uses.
    ~BackgroundWorker() { Stop(); }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Both do nothing while a thread runs; otherwise they collect a finished one.
    void Bind(HWND window);
    void SetParameter(void* parameter);
    // Starts function on a new thread unless one runs; true when it started.
    bool Start(WorkerFunction function);
    // Collects the thread when it has ended.
    bool IsRunning();
    // Sets the cancel flag and waits, without a time limit, for the thread.
    void Stop();
    // Stop for a window about to close, called on the window's thread: while
    // it waits it frees every note and question queued for the window (a
    // destroyed window's messages are dropped with their records), answering
    // a queued reply-cell prompt with its cancel answer so that the worker is
    // not left polling for an answer that would never come.
    void StopBeforeClose();

    WorkerState& State() { return state_; }
    bool StopRequested() const { return stopRequested_; }

private:
    bool ThreadAlive() const;

    WorkerState state_;
    UniqueHandle thread_;
    bool stopRequested_ = false;
};

// Posts the note to the state's window. When there is no window or the post
// fails, nothing will ever receive the note, so it is freed here.
bool PostNote(const WorkerState& state, std::unique_ptr<ProgressNote> note);

// Opens a question: reply and pending take the marker (above 3, so that no
// answer equals it) and the request is posted when the state has a window.
bool Ask(WorkerState& state, std::unique_ptr<ReplyRequest> request, int32_t marker);
// Polls every 250 ms until the reply differs from the pending marker; a set
// cancel flag ends the wait with the answer 2 (IDCANCEL). Returns the reply.
int32_t WaitAnswer(WorkerState& state);

// DISM's progress callback (DISM_PROGRESS_CALLBACK); userData is the
// WorkerState. Posts a progress note in the state's phase; without a state
// or window it posts and allocates nothing.
void CALLBACK DismProgressCallback(UINT current, UINT total, PVOID userData);

// Frees every note and question queued for window on the calling thread;
// reply-cell prompts among them get their cancel answer.
void DiscardQueuedNotes(HWND window);

}  // namespace qf
