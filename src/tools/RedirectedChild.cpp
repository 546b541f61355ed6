#include "tools/RedirectedChild.h"

#include <vector>

#include "core/ProcessStart.h"
#include "core/WinHandles.h"
#include "process/OptionalFunctions.h"

namespace qf {
namespace {

constexpr DWORD kPipeReadSize = 4096;

// Both pipes with inheritable handles; the parent's own ends are then made
// not inheritable so that the child holds only its ends.
struct ChildPipes {
    UniqueHandle outRead, outWrite, inRead, inWrite;

    bool Create(DWORD outputBufferBytes) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, outputBufferBytes)) return false;
        outRead.Reset(r);
        outWrite.Reset(w);
        if (!::CreatePipe(&r, &w, &sa, 0)) return false;
        inRead.Reset(r);
        inWrite.Reset(w);
        return ::SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0) &&
               ::SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
    }
};

DWORD BytesWaiting(HANDLE pipe) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return 0;
    return available;
}

}  // namespace

RedirectedResult RunRedirected(const RedirectedRun& run, const OutputLineSplitter::LineSink& onLine) {
    RedirectedResult result;
    ChildPipes pipes;
    if (!pipes.Create(run.pipeBufferBytes)) {
        result.start = RedirectedStart::PipeFailed;
        result.error = ::GetLastError();
        return result;
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdOutput = pipes.outWrite.Get();
    si.hStdError = pipes.outWrite.Get();
    si.hStdInput = pipes.inRead.Get();
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> commandLine(run.commandLine.begin(), run.commandLine.end());
    commandLine.push_back(L'\0');

    const OptionalFunctions& optional = Optional();
    PVOID redirection = nullptr;
    bool redirectionOff = false;
    if (run.disableFsRedirection && optional.wow64DisableFsRedirection && optional.wow64RevertFsRedirection) {
        redirectionOff = optional.wow64DisableFsRedirection(&redirection) != FALSE;
    }
    const wchar_t* application = run.applicationPath.empty() ? nullptr : run.applicationPath.c_str();
    BOOL started =
        CreateProcessRetried(application, commandLine.data(), TRUE, run.creationFlags, run.workingDirectory, &si, &pi);
    DWORD startError = ::GetLastError();
    if (redirectionOff) optional.wow64RevertFsRedirection(redirection);
    if (!started) {
        result.start = RedirectedStart::StartFailed;
        result.error = startError;
        return result;
    }
    result.start = RedirectedStart::Started;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);

    // The parent keeps its copy of the write end open until the end, so the
    // pipe never reports its end: the loop ends on the child's exit with
    // the pipe drained, never on end-of-file.
    OutputLineSplitter splitter;
    std::vector<char> buffer(kPipeReadSize);
    uint32_t elapsedMs = 0;
    bool readable = true;
    DWORD waiting = BytesWaiting(pipes.outRead.Get());
    for (;;) {
        if (waiting > 0 && readable) {
            DWORD got = 0;
            DWORD want = waiting < kPipeReadSize ? waiting : kPipeReadSize;
            if (::ReadFile(pipes.outRead.Get(), buffer.data(), want, &got, nullptr) && got > 0) {
                splitter.Feed(std::string_view(buffer.data(), got), onLine);
            } else {
                readable = false;  // never spin on a pipe that cannot be read
            }
        }
        // The handle's state, not the exit code, tells the end: a child may
        // itself end with the code 259 (STILL_ACTIVE). Bytes written before
        // the end are in the pipe by now and are drained first.
        const bool ended = ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
        waiting = readable ? BytesWaiting(pipes.outRead.Get()) : 0;
        if (ended) {
            if (waiting == 0) break;
            continue;
        }
        if (waiting > 0) continue;
        // An anonymous pipe cannot be waited on; the pause ends early when
        // the child ends, and output written meanwhile waits in the pipe.
        ::WaitForSingleObject(process.Get(), run.idlePauseMs);
        elapsedMs += run.idlePauseMs;
        if (run.timeLimitMs > 0 && elapsedMs >= run.timeLimitMs) {
            if (run.onTimeLimit) run.onTimeLimit();
            ::TerminateProcess(process.Get(), 0);
            elapsedMs = 0;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    result.exitCode = code;
    return result;
}

}  // namespace qf
