// The progress routine given to CopyFileExW, with the WorkerState as its
// data: progress notes in percent, and the copy abort on request.
#pragma once
#include <windows.h>

#include <cstdint>

namespace qf {

// transferred x 100 / total, cut to an integer; 0 at the start of a stream.
// A stream of 0 bytes counts as done once a chunk of it is reported.
int32_t CopyPercentage(int64_t totalSize, int64_t transferred, bool streamStart);

// Posts a note at each stream start and whenever the percentage differs
// from the last one posted (process-wide); returns PROGRESS_CANCEL only when
// the cancel flag is set and the state's copy-abort field is 1.
DWORD CALLBACK CopyProgressRoutine(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER streamSize,
                                   LARGE_INTEGER streamTransferred, DWORD streamNumber, DWORD reason,
                                   HANDLE source, HANDLE destination, LPVOID userData);

}  // namespace qf
