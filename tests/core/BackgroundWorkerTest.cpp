// Worker slots and their protocol with a real window and message loop: a
// message-only window on the test's thread receives the notes and questions.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/CopyProgress.h"
#include "core/ReplyCell.h"
#include "support/AllocationCount.h"

using namespace qf;
using qf::test::AllocationsMade;
using qf::test::LiveAllocations;

// The callbacks must be passable where DISM and CopyFileExW take them.
static_assert(std::is_same_v<decltype(&DismProgressCallback), void(CALLBACK*)(UINT, UINT, PVOID)>);
static_assert(std::is_same_v<decltype(&CopyProgressRoutine), LPPROGRESS_ROUTINE>);

namespace {

struct SeenNote {
    int32_t kind, position, range, overall, code;
    std::wstring text, detail;
};

// The receiving side: takes each record out of its message, keeps a copy of
// what it said and frees it, as the program's windows do.
class NoteWindow {
public:
    NoteWindow() {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            return ::RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                  this);
        EXPECT_NE(hwnd_, nullptr);
    }
    ~NoteWindow() {
        DiscardQueuedNotes(hwnd_);
        ::DestroyWindow(hwnd_);
    }
    NoteWindow(const NoteWindow&) = delete;
    NoteWindow& operator=(const NoteWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    bool Finished() const { return !notes.empty() && notes.back().kind == kNoteFinished; }

    std::vector<SeenNote> notes;
    std::vector<ReplyRequest> requests;
    std::function<void(const ProgressNote&)> onNote;
    std::function<void(const ReplyRequest&)> onRequest;

private:
    static constexpr const wchar_t* kClass = L"QfWorkerTestWindow";

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        auto* self = reinterpret_cast<NoteWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && message == kNoteMessage) {
            std::unique_ptr<ProgressNote> note = TakeNote(wparam);
            self->notes.push_back(
                {note->kind, note->position, note->range, note->overall, note->code, note->text, note->detail});
            if (self->onNote) self->onNote(*note);
            return 0;
        }
        if (self != nullptr && message == kQuestionMessage) {
            std::unique_ptr<ReplyRequest> request = TakeRequest(wparam);
            self->requests.push_back(*request);
            if (self->onRequest) self->onRequest(*request);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }

    HWND hwnd_ = nullptr;
};

void PumpPending() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Runs the message loop until done() holds; false after 20 s, so that a
// broken protocol fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done) {
    ULONGLONG end = ::GetTickCount64() + 20000;
    for (;;) {
        PumpPending();
        if (done()) return true;
        if (::GetTickCount64() >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Waits without dispatching anything (the window is not pumped).
bool WaitUntil(const std::function<bool()>& done) {
    ULONGLONG end = ::GetTickCount64() + 20000;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(5);
    }
    return true;
}

// What a test's thread function reports back, through the state's parameter.
struct Probe {
    std::atomic<int> starts{0};
    std::atomic<bool> release{false};
    std::atomic<int> seenCancel{-1}, seenReply{-1}, seenPending{-1};
    std::atomic<int32_t> answer{0};
};
Probe& ProbeOf(WorkerState& state) { return *static_cast<Probe*>(state.parameter); }

void WaitForRelease(WorkerState& state) {
    Probe& probe = ProbeOf(state);
    probe.seenCancel = state.cancel.load();
    probe.seenReply = state.reply.load();
    probe.seenPending = state.pending.load();
    probe.starts.fetch_add(1);
    while (!probe.release && !state.CancelRequested()) ::Sleep(1);
    PostNote(state, ProgressNote::Finished(L"released", state.CancelRequested() ? 1 : 0));
}

void PostSequence(WorkerState& state) {
    PostNote(state, ProgressNote::Status(L"Mounting image"));
    for (int i = 0; i <= 100; i += 10) PostNote(state, ProgressNote::Progress(i, 100, i / 2, 10));
    auto line = std::make_unique<ProgressNote>(4, L"Warning: a detail line of the worker's own kind", 9);
    line->detail = L"second line";
    PostNote(state, std::move(line));
    PostNote(state, ProgressNote::Status(L"Continue?", kStatusYesNo));
    PostNote(state, ProgressNote::Finished(L"Build complete", 0));
}

void AskAndRecord(WorkerState& state) {
    Probe& probe = ProbeOf(state);
    Ask(state, std::make_unique<ReplyRequest>(1, L"Restart the system now?", L"boot summary", 5), 10);
    probe.answer = WaitAnswer(state);
    PostNote(state, ProgressNote::Finished(L"answered", probe.answer));
}

void AskRetryThroughCell(WorkerState& state) {
    Probe& probe = ProbeOf(state);
    for (int i = 0; i < 20; ++i) PostNote(state, ProgressNote::Progress(i, 20, -1, 12));
    AskThroughCell(state, kStatusRetryCancel, QuestionText(L"Unmount failed", L"Retry the unmount of the image?"));
    probe.answer = WaitCell();
    PostNote(state, ProgressNote::Finished(L"after the prompt", probe.answer));
}

}  // namespace

TEST(WorkerSlot, StartTwiceRunsOneThreadAndStopJoinsIt) {
    BackgroundWorker worker;
    EXPECT_FALSE(worker.IsRunning());
    worker.Stop();  // idle: nothing to wait for
    Probe probe;
    worker.SetParameter(&probe);
    // Left over from an earlier run: Start clears them before the thread sees them.
    worker.State().cancel = 1;
    worker.State().reply = 11;
    worker.State().pending = 11;

    ASSERT_TRUE(worker.Start(&WaitForRelease));
    EXPECT_FALSE(worker.Start(&WaitForRelease));
    EXPECT_TRUE(worker.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return probe.starts == 1; }));
    EXPECT_EQ(probe.seenCancel, 0);
    EXPECT_EQ(probe.seenReply, 0);
    EXPECT_EQ(probe.seenPending, 0);
    EXPECT_FALSE(worker.StopRequested());

    worker.Stop();  // returns only once the thread has seen the cancel flag and ended
    EXPECT_TRUE(worker.State().CancelRequested());
    EXPECT_TRUE(worker.StopRequested());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(probe.starts, 1);

    // A slot whose thread has ended starts again, with the stop request cleared.
    ASSERT_TRUE(worker.Start(&WaitForRelease));
    EXPECT_FALSE(worker.StopRequested());
    probe.release = true;
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(probe.starts, 2);
    EXPECT_FALSE(worker.State().CancelRequested());
}

TEST(WorkerSlot, BindAndSetParameterWaitForTheThreadToEnd) {
    NoteWindow first, second;
    Probe probe, other;
    BackgroundWorker worker;
    worker.Bind(first.Handle());
    worker.SetParameter(&probe);
    ASSERT_TRUE(worker.Start(&WaitForRelease));

    worker.Bind(second.Handle());
    worker.SetParameter(&other);
    EXPECT_EQ(worker.State().window, first.Handle());
    EXPECT_EQ(worker.State().parameter, &probe);

    probe.release = true;
    ASSERT_TRUE(PumpUntil([&] { return first.Finished(); }));
    EXPECT_TRUE(second.notes.empty());
    // Once the thread has ended, Bind collects it and takes the new window.
    ASSERT_TRUE(PumpUntil([&] {
        worker.Bind(second.Handle());
        return worker.State().window == second.Handle();
    }));
    worker.SetParameter(&other);
    EXPECT_EQ(worker.State().parameter, &other);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerNotes, ArriveInOrderAndAreFreedByTheReceiver) {
    long long before = LiveAllocations();
    {
        NoteWindow window;
        BackgroundWorker worker;
        worker.Bind(window.Handle());
        ASSERT_TRUE(worker.Start(&PostSequence));
        ASSERT_TRUE(PumpUntil([&] { return window.Finished(); }));
        worker.Stop();

        const auto& n = window.notes;
        ASSERT_EQ(n.size(), 15u);
        EXPECT_EQ(n[0].kind, kNoteStatus);
        EXPECT_EQ(n[0].text, L"Mounting image");
        EXPECT_EQ(n[0].code, 0);
        EXPECT_EQ(n[0].overall, -1);
        EXPECT_EQ(n[0].range, 0);
        for (int i = 0; i <= 10; ++i) {
            const SeenNote& p = n[1 + i];
            EXPECT_EQ(p.kind, kNoteProgress);
            EXPECT_EQ(p.position, i * 10);
            EXPECT_EQ(p.range, 100);
            EXPECT_EQ(p.overall, i * 5);
            EXPECT_EQ(p.code, 10);
            EXPECT_EQ(p.text, L"");
        }
        EXPECT_EQ(n[12].kind, 4);
        EXPECT_EQ(n[12].code, 9);
        EXPECT_EQ(n[12].detail, L"second line");
        EXPECT_EQ(n[12].overall, -1);
        EXPECT_EQ(n[13].code, kStatusYesNo);
        EXPECT_EQ(n[14].kind, kNoteFinished);
        EXPECT_EQ(n[14].text, L"Build complete");
        EXPECT_EQ(n[14].overall, -1);
    }
    // Every note the worker made was freed once, by the window.
    EXPECT_EQ(LiveAllocations(), before);
}

TEST(WorkerNotes, WithoutAWindowOrToAClosedOneAreFreedAtOnce) {
    HWND closed = nullptr;
    {
        NoteWindow window;
        closed = window.Handle();
    }
    WorkerState state;
    long long before = LiveAllocations();
    EXPECT_FALSE(PostNote(state, ProgressNote::Status(L"a status nobody will receive")));
    EXPECT_FALSE(Ask(state, std::make_unique<ReplyRequest>(1, L"a question nobody will see"), 10));
    state.window = closed;
    EXPECT_FALSE(PostNote(state, ProgressNote::Finished(L"a result for a window that has gone")));
    EXPECT_FALSE(Ask(state, std::make_unique<ReplyRequest>(2, L"another question nobody will see"), 11));
    EXPECT_EQ(LiveAllocations(), before);
    // The question is open all the same; only a cancel can end its wait now.
    EXPECT_EQ(state.reply, 11);
    EXPECT_EQ(state.pending, 11);
}

TEST(WorkerQuestions, TheWindowsAnswerEndsTheWait) {
    NoteWindow window;
    Probe probe;
    BackgroundWorker worker;
    int32_t pendingSeen = 0;
    window.onRequest = [&](const ReplyRequest&) {
        pendingSeen = worker.State().pending;
        worker.State().Answer(3);
    };
    worker.Bind(window.Handle());
    worker.SetParameter(&probe);
    ASSERT_TRUE(worker.Start(&AskAndRecord));
    ASSERT_TRUE(PumpUntil([&] { return window.Finished(); }));
    worker.Stop();
    ASSERT_EQ(window.requests.size(), 1u);
    EXPECT_EQ(window.requests[0].kind, 1);
    EXPECT_EQ(window.requests[0].text, L"Restart the system now?");
    EXPECT_EQ(window.requests[0].detail, L"boot summary");
    EXPECT_EQ(window.requests[0].value, 5);
    EXPECT_EQ(pendingSeen, 10);
    EXPECT_EQ(probe.answer, 3);
    EXPECT_EQ(window.notes.back().code, 3);
}

TEST(WorkerQuestions, CancelEndsAnUnansweredWaitWithTwo) {
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "window that never answers" : "no window");
        NoteWindow window;
        Probe probe;
        BackgroundWorker worker;
        if (withWindow) worker.Bind(window.Handle());
        worker.SetParameter(&probe);
        ASSERT_TRUE(worker.Start(&AskAndRecord));
        ASSERT_TRUE(PumpUntil([&] { return worker.State().pending == 10; }));
        if (withWindow) {
            ASSERT_TRUE(PumpUntil([&] { return window.requests.size() == 1; }));
        }
        worker.Stop();
        EXPECT_EQ(probe.answer, IDCANCEL);
        EXPECT_EQ(worker.State().reply, IDCANCEL);
    }
}

TEST(ReplyCell, ThePromptsButtonReachesTheWorker) {
    AnswerCell(IDCANCEL);  // the answer to an earlier prompt, which must not count
    NoteWindow window;
    Probe probe;
    BackgroundWorker worker;
    window.onNote = [](const ProgressNote& note) {
        if (note.kind == kNoteStatus && note.code == kStatusRetryCancel) AnswerCell(IDRETRY);
    };
    worker.Bind(window.Handle());
    worker.SetParameter(&probe);
    ASSERT_TRUE(worker.Start(&AskRetryThroughCell));
    ASSERT_TRUE(PumpUntil([&] { return window.Finished(); }));
    worker.Stop();
    EXPECT_EQ(probe.answer, IDRETRY);
    ASSERT_EQ(window.notes.size(), 22u);
    EXPECT_EQ(window.notes[20].text, L"Unmount failed|Retry the unmount of the image?");
    EXPECT_EQ(window.notes[20].kind, kNoteStatus);
}

TEST(ReplyCell, AClosingWindowAnswersItsQueuedPromptAndFreesItsNotes) {
    long long before = LiveAllocations();
    {
        NoteWindow window;  // its messages are never dispatched in this test
        Probe probe;
        BackgroundWorker worker;
        worker.Bind(window.Handle());
        worker.SetParameter(&probe);
        AnswerCell(IDOK);  // cleared by the worker just before it posts its prompt
        ASSERT_TRUE(worker.Start(&AskRetryThroughCell));
        ASSERT_TRUE(WaitUntil([&] { return ReplyCell().load() == 0; }));
        worker.StopBeforeClose();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(probe.answer, IDCANCEL);
        EXPECT_TRUE(window.notes.empty());
        MSG message;
        EXPECT_FALSE(::PeekMessageW(&message, window.Handle(), kNoteMessage, kQuestionMessage, PM_NOREMOVE));
    }
    EXPECT_EQ(LiveAllocations(), before);
}

TEST(CopyProgress, NotesAtStreamStartsAndOnlyForChangedPercentages) {
    constexpr int64_t kTenGiB = 10LL << 30;
    struct Call {
        DWORD reason;
        int64_t total, transferred;
        int32_t posted;  // -1: no note
    } const calls[] = {
        // Two 0-byte files: each stream start reports 0 %.
        {CALLBACK_STREAM_SWITCH, 0, 0, 0},
        {CALLBACK_STREAM_SWITCH, 0, 0, 0},
        {CALLBACK_CHUNK_FINISHED, 0, 0, 100},
        // A 1000-byte file: a repeated percentage is not posted again.
        {CALLBACK_STREAM_SWITCH, 1000, 0, 0},
        {CALLBACK_CHUNK_FINISHED, 1000, 0, -1},
        {CALLBACK_CHUNK_FINISHED, 1000, 333, 33},
        {CALLBACK_CHUNK_FINISHED, 1000, 339, -1},
        {CALLBACK_CHUNK_FINISHED, 1000, 1000, 100},
        {CALLBACK_CHUNK_FINISHED, 1000, 1000, -1},
        // Its second stream starts at 0 % again.
        {CALLBACK_STREAM_SWITCH, 1000, 1000, 0},
        // Sizes beyond 32 bits; the percentage is cut, not rounded.
        {CALLBACK_STREAM_SWITCH, kTenGiB, 0, 0},
        {CALLBACK_CHUNK_FINISHED, kTenGiB, kTenGiB / 2, 50},
        {CALLBACK_CHUNK_FINISHED, kTenGiB, kTenGiB - 1, 99},
    };
    NoteWindow window;
    WorkerState state;
    state.window = window.Handle();
    state.phase = 3;
    for (const Call& c : calls) {
        SCOPED_TRACE(testing::Message() << "reason " << c.reason << " " << c.transferred << "/" << c.total);
        size_t count = window.notes.size();
        LARGE_INTEGER total, done;
        total.QuadPart = c.total;
        done.QuadPart = c.transferred;
        EXPECT_EQ(CopyProgressRoutine(total, done, total, done, 1, c.reason, nullptr, nullptr, &state),
                  static_cast<DWORD>(PROGRESS_CONTINUE));
        PumpPending();
        if (c.posted < 0) {
            EXPECT_EQ(window.notes.size(), count);
            continue;
        }
        ASSERT_EQ(window.notes.size(), count + 1);
        const SeenNote& n = window.notes.back();
        EXPECT_EQ(n.kind, kNoteProgress);
        EXPECT_EQ(n.position, c.posted);
        EXPECT_EQ(n.range, 100);
        EXPECT_EQ(n.overall, -1);
        EXPECT_EQ(n.code, 3);
    }
}

TEST(CopyProgress, AbortsOnlyWhenCancelledWithCopyAbortSet) {
    NoteWindow window;
    struct Case {
        bool window, cancel;
        int32_t copyAbort;
        DWORD expected;
    } const cases[] = {
        {true, false, 0, PROGRESS_CONTINUE}, {true, true, 0, PROGRESS_CONTINUE},
        {true, false, 1, PROGRESS_CONTINUE}, {true, true, 1, PROGRESS_CANCEL},
        {true, true, 2, PROGRESS_CONTINUE},  {false, true, 1, PROGRESS_CONTINUE},
    };
    LARGE_INTEGER total, done;
    total.QuadPart = 100;
    done.QuadPart = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << c.cancel << c.copyAbort);
        WorkerState state;
        state.window = c.window ? window.Handle() : nullptr;
        state.copyAbort = c.copyAbort;
        if (c.cancel) state.RequestCancel();
        EXPECT_EQ(CopyProgressRoutine(total, done, total, done, 1, CALLBACK_CHUNK_FINISHED, nullptr, nullptr, &state),
                  c.expected);
    }
    EXPECT_EQ(CopyProgressRoutine(total, done, total, done, 1, CALLBACK_STREAM_SWITCH, nullptr, nullptr, nullptr),
              static_cast<DWORD>(PROGRESS_CONTINUE));
    PumpPending();
}

TEST(DismProgress, PostsInTheStatesPhaseAndNothingWithoutAWindow) {
    NoteWindow window;
    WorkerState state;
    state.phase = 12;
    LARGE_INTEGER total, done;
    total.QuadPart = 100;
    done.QuadPart = 10;
    long long before = AllocationsMade();
    DismProgressCallback(5, 10, &state);
    DismProgressCallback(5, 10, nullptr);
    CopyProgressRoutine(total, done, total, done, 1, CALLBACK_STREAM_SWITCH, nullptr, nullptr, &state);
    EXPECT_EQ(AllocationsMade(), before);
    PumpPending();
    EXPECT_TRUE(window.notes.empty());

    state.window = window.Handle();
    DismProgressCallback(7, 250, &state);
    PumpPending();
    ASSERT_EQ(window.notes.size(), 1u);
    const SeenNote& n = window.notes[0];
    EXPECT_EQ(n.kind, kNoteProgress);
    EXPECT_EQ(n.position, 7);
    EXPECT_EQ(n.range, 250);
    EXPECT_EQ(n.overall, -1);
    EXPECT_EQ(n.code, 12);
}
