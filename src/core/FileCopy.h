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

}  // namespace qf
