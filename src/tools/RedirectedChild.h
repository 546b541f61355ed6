// One child process whose standard output and error come through a pipe,
// read until the child has ended and the pipe is empty. Shared by
// RunProcess and the captured dism.exe runners.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tools/OutputLineSplitter.h"

namespace qf {

struct RedirectedRun {
    std::wstring commandLine;
    // The program's full path, when known: CreateProcessW then starts exactly
    // that file and searches no folder for the command line's first word.
    std::wstring applicationPath;
    const wchar_t* workingDirectory = nullptr;  // null: the program's current directory
    DWORD creationFlags = CREATE_NO_WINDOW;
    // The wait while the child runs and has nothing to say; it ends early when
    // the child ends. Short for listings, which come in a long stream.
    uint32_t idlePauseMs = 250;
    uint32_t pipeBufferBytes = 0;               // 0: the system's default size
    uint32_t timeLimitMs = 0;                   // 0: none; counted in the idle pauses only
    bool disableFsRedirection = false;          // start the 64-bit system tool on 64-bit Windows
    std::function<void()> onTimeLimit;          // called before the child is terminated
};

enum class RedirectedStart { Started, PipeFailed, StartFailed };

struct RedirectedResult {
    RedirectedStart start = RedirectedStart::StartFailed;
    DWORD error = 0;     // GetLastError of the failed step
    DWORD exitCode = 0;  // when started
};

// Runs the child to its end; each completed output line goes to onLine.
RedirectedResult RunRedirected(const RedirectedRun& run, const OutputLineSplitter::LineSink& onLine);

}  // namespace qf
