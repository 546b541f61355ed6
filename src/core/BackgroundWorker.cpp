#include "core/BackgroundWorker.h"

#include <process.h>

#include "core/ReplyCell.h"

namespace qf {
namespace {

constexpr DWORD kPollMilliseconds = 250;
// How often StopBeforeClose looks at the window's queue while it waits.
constexpr DWORD kCloseDrainMilliseconds = 50;

// Owned by the new thread, which frees it before it runs the function.
struct Launch {
    WorkerFunction function;
    WorkerState* state;
};

unsigned __stdcall ThreadEntry(void* argument) {
    Launch launch = *static_cast<Launch*>(argument);
    delete static_cast<Launch*>(argument);
    launch.function(*launch.state);
    return 0;
}

}  // namespace

bool BackgroundWorker::ThreadAlive() const {
    return thread_ && ::WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT;
}

void BackgroundWorker::Bind(HWND window) {
    if (ThreadAlive()) return;
    thread_.Reset();
    state_.window = window;
}

void BackgroundWorker::SetParameter(void* parameter) {
    if (ThreadAlive()) return;
    thread_.Reset();
    state_.parameter = parameter;
}

bool BackgroundWorker::Start(WorkerFunction function) {
    if (ThreadAlive() || function == nullptr) return false;
    thread_.Reset();
    state_.cancel.exchange(0);
    state_.reply.exchange(0);
    state_.pending.exchange(0);
    stopRequested_ = false;
    auto* launch = new Launch{function, &state_};
    uintptr_t handle = ::_beginthreadex(nullptr, 0, &ThreadEntry, launch, 0, nullptr);
    if (handle == 0) {
        delete launch;
        return false;
    }
    thread_.Reset(reinterpret_cast<HANDLE>(handle));
    return true;
}

bool BackgroundWorker::IsRunning() {
    if (!thread_) return false;
    if (ThreadAlive()) return true;
    thread_.Reset();
    return false;
}

void BackgroundWorker::Stop() {
    if (ThreadAlive()) {
        state_.RequestCancel();
        stopRequested_ = true;
        ::WaitForSingleObject(thread_.Get(), INFINITE);
    }
    thread_.Reset();
}

void BackgroundWorker::StopBeforeClose() {
    if (ThreadAlive()) {
        state_.RequestCancel();
        stopRequested_ = true;
        do {
            DiscardQueuedNotes(state_.window);
        } while (::WaitForSingleObject(thread_.Get(), kCloseDrainMilliseconds) == WAIT_TIMEOUT);
    }
    thread_.Reset();
    DiscardQueuedNotes(state_.window);
}

bool PostNote(const WorkerState& state, std::unique_ptr<ProgressNote> note) {
    if (note == nullptr || state.window == nullptr) return false;
    if (!::PostMessageW(state.window, kNoteMessage, reinterpret_cast<WPARAM>(note.get()), 0)) return false;
    note.release();  // the window owns it now
    return true;
}

bool Ask(WorkerState& state, std::unique_ptr<ReplyRequest> request, int32_t marker) {
    state.reply.exchange(marker);
    state.pending.exchange(marker);
    if (request == nullptr || state.window == nullptr) return false;
    if (!::PostMessageW(state.window, kQuestionMessage, reinterpret_cast<WPARAM>(request.get()), 0)) return false;
    request.release();
    return true;
}

int32_t WaitAnswer(WorkerState& state) {
    for (;;) {
        int32_t answer = state.reply.load();
        if (answer != state.pending.load()) return answer;
        if (state.CancelRequested()) {
            state.reply.exchange(IDCANCEL);
            return IDCANCEL;
        }
        ::Sleep(kPollMilliseconds);
    }
}

void CALLBACK DismProgressCallback(UINT current, UINT total, PVOID userData) {
    auto* state = static_cast<WorkerState*>(userData);
    if (state == nullptr || state->window == nullptr) return;
    PostNote(*state, ProgressNote::Progress(static_cast<int32_t>(current), static_cast<int32_t>(total), kNoOverall,
                                            state->phase));
}

void DiscardQueuedNotes(HWND window) {
    if (window == nullptr) return;
    MSG message;
    while (::PeekMessageW(&message, window, kNoteMessage, kQuestionMessage, PM_REMOVE)) {
        if (message.message == kQuestionMessage) {
            TakeRequest(message.wParam);
            continue;
        }
        std::unique_ptr<ProgressNote> note = TakeNote(message.wParam);
        if (note != nullptr && note->kind == kNoteStatus) {
            if (int32_t answer = CellCancelAnswer(note->code); answer != 0) AnswerCell(answer);
        }
    }
}

}  // namespace qf
