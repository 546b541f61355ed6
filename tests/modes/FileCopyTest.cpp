// File copies with progress and the byte-for-byte comparison: the chunk
// loop that stands in for CopyFileExW where the system's never reports or
// cancels (Wine), and the copy through the worker's progress routine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/FileCopy.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::Exists;
using qf::test::ReadBytes;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

constexpr size_t kMiB = 1024 * 1024;

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

struct RoutineCall {
    int64_t total, transferred;
    DWORD reason;
};

// A routine that records its calls and gives the answer of its script for
// each call (PROGRESS_CONTINUE past the end).
struct ScriptedRoutine {
    std::vector<DWORD> answers;
    std::vector<RoutineCall> calls;

    static DWORD CALLBACK Call(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                               DWORD reason, HANDLE, HANDLE, LPVOID data) {
        auto* self = static_cast<ScriptedRoutine*>(data);
        size_t index = self->calls.size();
        self->calls.push_back({total.QuadPart, transferred.QuadPart, reason});
        return index < self->answers.size() ? self->answers[index] : PROGRESS_CONTINUE;
    }
};

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

// A message-only window that collects the notes posted to it.
class NoteSink {
public:
    NoteSink() { window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
    ~NoteSink() {
        Drain();
        ::DestroyWindow(window_);
    }
    HWND Window() const { return window_; }
    std::vector<ProgressNote> Drain() {
        std::vector<ProgressNote> notes;
        MSG msg;
        while (::PeekMessageW(&msg, window_, kNoteMessage, kNoteMessage, PM_REMOVE)) notes.push_back(*TakeNote(msg.wParam));
        return notes;
    }

private:
    HWND window_ = nullptr;
};

}  // namespace

TEST(FilesEqual, ComparesWholeFiles) {
    TempDir dir;
    const std::string big = Pattern(2 * kMiB + 123);
    std::string lastByte = big;
    lastByte.back() ^= 1;
    std::string secondChunk = big;
    secondChunk[kMiB + 5] ^= 0x40;
    WriteBytes(dir.File(L"a"), big);
    WriteBytes(dir.File(L"same"), big);
    WriteBytes(dir.File(L"last"), lastByte);
    WriteBytes(dir.File(L"second"), secondChunk);
    WriteBytes(dir.File(L"short"), big.substr(0, big.size() - 1));
    WriteBytes(dir.File(L"empty1"), "");
    WriteBytes(dir.File(L"empty2"), "");
    EXPECT_TRUE(FilesEqual(dir.File(L"a"), dir.File(L"same")));
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"last")));
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"second")));
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"short")));
    EXPECT_FALSE(FilesEqual(dir.File(L"short"), dir.File(L"a")));
    EXPECT_TRUE(FilesEqual(dir.File(L"empty1"), dir.File(L"empty2")));
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"missing")));
    EXPECT_FALSE(FilesEqual(dir.File(L"missing"), dir.File(L"missing")));

    // A file that cannot be read (held open without read sharing) is not equal.
    HANDLE held = ::CreateFileW(dir.File(L"same").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FilesEqual(dir.File(L"a"), dir.File(L"same")));
    ::CloseHandle(held);
}

TEST(CopyFileByChunks, CopiesBytesAttributesAndTimeWithTheRoutineCalls) {
    TempDir dir;
    const std::string data = Pattern(2 * kMiB + 10);
    const std::wstring source = dir.File(L"source.wim"), target = dir.File(L"target.wim");
    WriteBytes(source, data);
    FILETIME stamp{0x12345678, 0x01D00000};
    HANDLE h = ::CreateFileW(source.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &stamp));
    ::CloseHandle(h);
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    ScriptedRoutine routine;
    DWORD error = 99;
    ASSERT_TRUE(CopyFileByChunks(source, target, &ScriptedRoutine::Call, &routine, error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(ReadBytes(target), data);
    EXPECT_EQ(Attributes(target) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    WIN32_FILE_ATTRIBUTE_DATA copied{};
    ASSERT_TRUE(::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &copied));
    EXPECT_EQ(copied.ftLastWriteTime.dwLowDateTime, stamp.dwLowDateTime);
    EXPECT_EQ(copied.ftLastWriteTime.dwHighDateTime, stamp.dwHighDateTime);

    const int64_t total = static_cast<int64_t>(data.size());
    ASSERT_EQ(routine.calls.size(), 4u);
    EXPECT_EQ(routine.calls[0].reason, static_cast<DWORD>(CALLBACK_STREAM_SWITCH));
    EXPECT_EQ(routine.calls[0].transferred, 0);
    const int64_t expected[] = {static_cast<int64_t>(kMiB), static_cast<int64_t>(2 * kMiB), total};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(routine.calls[i + 1].reason, static_cast<DWORD>(CALLBACK_CHUNK_FINISHED));
        EXPECT_EQ(routine.calls[i + 1].transferred, expected[i]);
        EXPECT_EQ(routine.calls[i + 1].total, total);
    }
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileByChunks, EmptyFileReportsOneChunk) {
    TempDir dir;
    WriteBytes(dir.File(L"empty"), "");
    ScriptedRoutine routine;
    DWORD error = 0;
    ASSERT_TRUE(CopyFileByChunks(dir.File(L"empty"), dir.File(L"copy"), &ScriptedRoutine::Call, &routine, error));
    EXPECT_EQ(ReadBytes(dir.File(L"copy")), "");
    ASSERT_EQ(routine.calls.size(), 2u);
    EXPECT_EQ(routine.calls[1].reason, static_cast<DWORD>(CALLBACK_CHUNK_FINISHED));
}

TEST(CopyFileByChunks, CancelAndStopEndTheCopy) {
    TempDir dir;
    const std::wstring source = dir.File(L"source"), target = dir.File(L"target");
    WriteBytes(source, Pattern(3 * kMiB));
    struct Case {
        const char* name;
        std::vector<DWORD> answers;
        size_t calls;
        bool targetLeft;
    } cases[] = {
        {"cancel at the stream start", {PROGRESS_CANCEL}, 1, false},
        {"cancel after chunk 1", {PROGRESS_CONTINUE, PROGRESS_CANCEL}, 2, false},
        {"stop after chunk 2 keeps the part", {PROGRESS_CONTINUE, PROGRESS_CONTINUE, PROGRESS_STOP}, 3, true},
    };
    for (const Case& c : cases) {
        ::DeleteFileW(target.c_str());
        ScriptedRoutine routine{c.answers, {}};
        DWORD error = 0;
        EXPECT_FALSE(CopyFileByChunks(source, target, &ScriptedRoutine::Call, &routine, error)) << c.name;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_REQUEST_ABORTED)) << c.name;
        EXPECT_EQ(routine.calls.size(), c.calls) << c.name;
        EXPECT_EQ(Exists(target), c.targetLeft) << c.name;
    }
    EXPECT_EQ(ReadBytes(target).size(), 2 * kMiB);  // what the stopped copy had written

    // PROGRESS_QUIET: the copy goes on without further calls.
    ScriptedRoutine quiet{{PROGRESS_QUIET}, {}};
    DWORD error = 0;
    EXPECT_TRUE(CopyFileByChunks(source, target, &ScriptedRoutine::Call, &quiet, error));
    EXPECT_EQ(quiet.calls.size(), 1u);
    EXPECT_TRUE(FilesEqual(source, target));
}

TEST(CopyFileByChunks, RefusesProtectedTargetsAndReportsMissingSource) {
    TempDir dir;
    const std::wstring source = dir.File(L"source"), target = dir.File(L"target");
    WriteBytes(source, "new");
    const DWORD refused[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM};
    for (DWORD attribute : refused) {
        WriteBytes(target, "old");
        ::SetFileAttributesW(target.c_str(), attribute);
        DWORD error = 0;
        EXPECT_FALSE(CopyFileByChunks(source, target, nullptr, nullptr, error)) << attribute;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << attribute;
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadBytes(target), "old") << attribute;
    }
    DWORD error = 0;
    EXPECT_TRUE(CopyFileByChunks(source, target, nullptr, nullptr, error));  // a normal one is replaced
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_FALSE(CopyFileByChunks(dir.File(L"missing"), target, nullptr, nullptr, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CopyFileWithProgress, PostsInItsPhaseAndCancelsOnlyWhenAsked) {
    TempDir dir;
    NoteSink sink;
    const std::wstring source = dir.File(L"source"), target = dir.File(L"target");
    WriteBytes(source, Pattern(kMiB + kMiB / 2));
    WorkerState state;
    state.window = sink.Window();
    state.phase = 7;
    state.copyAbort = 0;

    ASSERT_TRUE(CopyFileWithProgress(source, target, state, 3, true));
    EXPECT_TRUE(FilesEqual(source, target));
    EXPECT_EQ(state.phase, 7);  // the caller's fields come back
    EXPECT_EQ(state.copyAbort, 0);
    std::vector<ProgressNote> notes = sink.Drain();
    if (CopyNeedsChunkLoop()) {
        ASSERT_EQ(notes.size(), 3u);  // 0 %, 66 %, 100 %
        EXPECT_EQ(notes[1].position, 66);
        EXPECT_EQ(notes[2].position, 100);
    }
    for (const ProgressNote& n : notes) {
        EXPECT_EQ(n.kind, kNoteProgress);
        EXPECT_EQ(n.code, 3);
        EXPECT_EQ(n.range, 100);
    }

    // A set cancel flag stops the copy only with abortOnCancel.
    state.RequestCancel();
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(CopyFileWithProgress(source, target, state, 3, false));
    ::DeleteFileW(target.c_str());
    EXPECT_FALSE(CopyFileWithProgress(source, target, state, 3, true));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(state.copyAbort, 0);
}
