// Copies whose progress goes to a worker's window, and the byte-for-byte
// comparison that important copies are checked with.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace qf {

struct WorkerState;

// Copies source over target with CopyProgressRoutine reporting in phase.
// With abortOnCancel a set cancel flag of the state stops the copy (the
// routine answers PROGRESS_CANCEL): the target is deleted and the copy fails
// with ERROR_REQUEST_ABORTED. The state's phase and copy-abort fields hold
// the given values only for the call. False leaves the reason in
// GetLastError.
bool CopyFileWithProgress(const std::wstring& source, const std::wstring& target, WorkerState& state,
                          int32_t phase, bool abortOnCancel);

// The copy loop used where CopyFileExW neither reports progress nor can be
// cancelled (Wine): 1 MiB chunks, the same routine calls (a stream switch,
// then one call per finished chunk), attributes and last-write time copied,
// and an existing read-only, hidden or system target refused with
// ERROR_ACCESS_DENIED, as CopyFileExW does on Windows.
bool CopyFileByChunks(const std::wstring& source, const std::wstring& target, LPPROGRESS_ROUTINE routine,
                      void* routineData, DWORD& error);

// True when CopyFileWithProgress uses the loop above.
bool CopyNeedsChunkLoop();

// True when both files could be read whole and hold the same bytes; false
// on any difference, a different size or a read error.
bool FilesEqual(const std::wstring& first, const std::wstring& second);

// The same compare with progress: when state has a window and the first file
// is not empty, a note 0 of 100 (overall -1) in stage, then one each time
// the whole-number percentage read of the first file grows (at most 101).
// The files are compared in 1 KiB blocks. A set cancel flag stops it only
// while the state's copy-abort field is 1, and a stopped compare is not
// equal: nothing was verified.
bool FilesEqual(const std::wstring& first, const std::wstring& second, WorkerState* state, int32_t stage);

}  // namespace qf
