/*
 * Copies a file while a progress routine posts notes to a worker's window, and compares two files
 * byte by byte. CopyFileWithProgress first puts its phase and abort choice into the shared
 * WorkerState, where the routine reads them, then runs either CopyFileExW or the chunk loop and
 * leaves any error in GetLastError. The chunk loop calls the routine itself and obeys its answers.
 * The compare posts its own notes and reads the same abort field, but never changes it.
 */
#include "core/FileCopy.h"

#include <cstring>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/CopyProgress.h"
#include "core/WinHandles.h"

namespace qf {
namespace {

constexpr DWORD kChunkBytes = 1024 * 1024;
constexpr DWORD kRefusedTargetAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The state's copy fields for the length of one copy.
class CopyFields {
public:
    // The initialiser list saves the old values before the body overwrites them. The destructor
    // puts them back on every way out, so the state must outlive this object.
    CopyFields(WorkerState& state, int32_t phase, bool abortOnCancel)
        : state_(state), phase_(state.phase), copyAbort_(state.copyAbort) {
        state.phase = phase;
        state.copyAbort = abortOnCancel ? 1 : 0;
    }
    ~CopyFields() {
        state_.phase = phase_;
        state_.copyAbort = copyAbort_;
    }
    CopyFields(const CopyFields&) = delete;
    CopyFields& operator=(const CopyFields&) = delete;

private:
    WorkerState& state_;
    int32_t phase_;
    int32_t copyAbort_;
};

// End of file is a success with read at 0; error is set only when false is returned.
bool ReadChunk(HANDLE file, std::vector<char>& buffer, DWORD& read, DWORD& error) {
    if (::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return true;
    error = ::GetLastError();
    return false;
}

// Goes on after a partial write until length reaches 0. A write that succeeds but takes no bytes
// counts as a failure, otherwise the loop would never end.
bool WriteAll(HANDLE file, const char* data, DWORD length, DWORD& error) {
    while (length > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, length, &written, nullptr) || written == 0) {
            error = ::GetLastError();
            // A failed copy must not carry the code for success, which the caller would pass on.
            if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

}  // namespace

bool CopyNeedsChunkLoop() {
    // Wine's CopyFileExW never calls the progress routine and ignores a
    // cancel; its ntdll exports this function, Windows' never does.
    static const bool wine = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        // The answer cannot change while the process runs, so it is looked up once.
        // GetModuleHandleW adds no reference, so there is nothing to free.
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

bool CopyFileByChunks(const std::wstring& source, const std::wstring& target, LPPROGRESS_ROUTINE routine,
                      void* routineData, DWORD& error) {
    error = ERROR_SUCCESS;
    UniqueHandle in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) {
        error = ::GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    FILETIME writeTime{};
    // Size, time and attributes are read before the target is touched, so a source that fails here
    // leaves an existing target as it was.
    DWORD attributes = ::GetFileAttributesW(source.c_str());
    if (!::GetFileSizeEx(in.Get(), &size) || !::GetFileTime(in.Get(), nullptr, nullptr, &writeTime) ||
        attributes == INVALID_FILE_ATTRIBUTES) {
        error = ::GetLastError();
        return false;
    }
    DWORD existing = ::GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing target would
    // look like a refused one.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & kRefusedTargetAttributes) != 0) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // CREATE_ALWAYS empties an existing target, so its old content is gone from here on, even if
    // the copy is stopped later. Share mode 0 keeps others from opening it meanwhile.
    UniqueHandle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        error = ::GetLastError();
        return false;
    }

    // Each way out after the target exists: PROGRESS_CANCEL and failures
    // delete it, PROGRESS_STOP keeps what was written, as CopyFileExW does.
    auto fail = [&](DWORD code, bool keepTarget) {
        // The handle shares nothing, so the target could not be deleted while it is still open.
        out.Reset();
        if (!keepTarget) ::DeleteFileW(target.c_str());
        error = code;
        return false;
    };
    bool report = routine != nullptr;
    LARGE_INTEGER done{};
    // The file is reported as a single stream, so the same size and count serve for both the whole
    // file and stream number 1. After PROGRESS_QUIET the routine is not called again and the copy
    // runs to its end.
    auto call = [&](DWORD reason) -> DWORD {
        if (!report) return PROGRESS_CONTINUE;
        DWORD answer = routine(size, done, size, done, 1, reason, in.Get(), out.Get(), routineData);
        if (answer == PROGRESS_QUIET) report = false;
        return answer;
    };
    auto stopped = [&](DWORD answer) { return answer == PROGRESS_CANCEL || answer == PROGRESS_STOP; };

    DWORD answer = call(CALLBACK_STREAM_SWITCH);
    if (stopped(answer)) return fail(ERROR_REQUEST_ABORTED, answer == PROGRESS_STOP);
    std::vector<char> buffer(kChunkBytes);
    bool chunkReported = false;
    for (;;) {
        // A fresh code for each round; fail hands it to the caller through error.
        DWORD read = 0, code = ERROR_SUCCESS;
        if (!ReadChunk(in.Get(), buffer, read, code)) return fail(code, false);
        if (read == 0) break;
        if (!WriteAll(out.Get(), buffer.data(), read, code)) return fail(code, false);
        done.QuadPart += read;
        chunkReported = true;
        // Called after done has grown, so the last chunk of a file is reported with the full count
        // and gives 100 percent.
        answer = call(CALLBACK_CHUNK_FINISHED);
        if (stopped(answer)) return fail(ERROR_REQUEST_ABORTED, answer == PROGRESS_STOP);
    }
    if (!chunkReported) {  // an empty file still reports its one chunk
        answer = call(CALLBACK_CHUNK_FINISHED);
        if (stopped(answer)) return fail(ERROR_REQUEST_ABORTED, answer == PROGRESS_STOP);
    }
    // Set after the last write, since a later write would move the time again.
    if (!::SetFileTime(out.Get(), nullptr, nullptr, &writeTime)) return fail(::GetLastError(), false);
    out.Reset();
    ::SetFileAttributesW(target.c_str(), attributes);
    return true;
}

bool CopyFileWithProgress(const std::wstring& source, const std::wstring& target, WorkerState& state,
                          int32_t phase, bool abortOnCancel) {
    CopyFields fields(state, phase, abortOnCancel);
    DWORD error = ERROR_SUCCESS;
    bool copied;
    if (CopyNeedsChunkLoop()) {
        copied = CopyFileByChunks(source, target, CopyProgressRoutine, &state, error);
    } else {
        // No cancel flag: the worker's flag is one byte and CopyFileExW
        // would read four; the routine cancels by its answer instead.
        copied = ::CopyFileExW(source.c_str(), target.c_str(), CopyProgressRoutine, &state, nullptr, 0) != FALSE;
        if (!copied) error = ::GetLastError();
    }
    // Closing handles or deleting the target may have changed the thread's last error since the
    // failure, so it is set again as the final step.
    if (!copied) ::SetLastError(error);
    return copied;
}

bool FilesEqual(const std::wstring& first, const std::wstring& second) {
    // Without a state there are no notes and no cancel check.
    return FilesEqual(first, second, nullptr, 0);
}

bool FilesEqual(const std::wstring& first, const std::wstring& second, WorkerState* state, int32_t stage) {
    constexpr DWORD kBlockBytes = 1024;
    constexpr DWORD kReadBytes = 256 * kBlockBytes;  // read in larger pieces, compared and counted per block
    UniqueHandle a(::CreateFileW(first.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    UniqueHandle b(::CreateFileW(second.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!a || !b) return false;
    // NB: blocks padded with zeros would make a file equal to itself plus
    // trailing zeros; different sizes are never equal.
    LARGE_INTEGER sizeA{}, sizeB{};
    if (!::GetFileSizeEx(a.Get(), &sizeA) || !::GetFileSizeEx(b.Get(), &sizeB) || sizeA.QuadPart != sizeB.QuadPart)
        return false;
    const int64_t size = sizeA.QuadPart;
    // size > 0 also guards the division by size below.
    const bool notes = state != nullptr && state->window != nullptr && size > 0;
    int32_t posted = 0;
    if (notes) PostNote(*state, ProgressNote::Progress(0, 100, kNoOverall, stage));

    std::vector<char> bufferA(kReadBytes), bufferB(kReadBytes);
    int64_t done = 0;
    while (done < size) {
        // A file of 300000 bytes is read as 262144 and then 37856 bytes.
        const DWORD want = size - done < kReadBytes ? static_cast<DWORD>(size - done) : kReadBytes;
        DWORD readA = 0, readB = 0;
        // Both reads must deliver exactly want bytes; a short read makes the files unequal, so
        // stale buffer content is never compared.
        if (!::ReadFile(a.Get(), bufferA.data(), want, &readA, nullptr) ||
            !::ReadFile(b.Get(), bufferB.data(), want, &readB, nullptr) || readA != want || readB != want)
            return false;
        for (DWORD offset = 0; offset < want; offset += kBlockBytes) {
            // The last block may be shorter: the 37856 bytes above end in one of 992.
            const DWORD block = want - offset < kBlockBytes ? want - offset : kBlockBytes;
            if (std::memcmp(bufferA.data() + offset, bufferB.data() + offset, block) != 0) return false;
            done += block;
            if (notes) {
                const int32_t percent = static_cast<int32_t>(done * 100 / size);
                // With 300000 bytes the first two blocks still give 0, which was posted before the
                // loop; the third (3072 bytes) gives 1 and posts. A file of one block goes
                // straight from 0 to 100.
                if (percent > posted) {
                    posted = percent;
                    PostNote(*state, ProgressNote::Progress(percent, 100, kNoOverall, stage));
                }
            }
            // Asked after each block, so a cancel takes effect within 1 KiB of compared data.
            // After the last block it still turns a full match into false.
            if (state != nullptr && state->copyAbort == 1 && state->CancelRequested()) return false;
        }
    }
    return true;
}

}  // namespace qf
