// CreateProcessW with one more try when Wine refuses a start with
// ERROR_INTERNAL_ERROR (1359), which it does now and then on a busy machine;
// the same start succeeds a moment later. Windows does not fail a valid
// start this way, so there the first call's result is always the answer.
#pragma once
#include <windows.h>

namespace qf {

inline BOOL CreateProcessRetried(LPCWSTR application, LPWSTR commandLine, BOOL inherit, DWORD flags,
                                 LPCWSTR directory, STARTUPINFOW* startup, PROCESS_INFORMATION* process) {
    BOOL started = ::CreateProcessW(application, commandLine, nullptr, nullptr, inherit, flags, nullptr, directory,
                                    startup, process);
    if (!started && ::GetLastError() == ERROR_INTERNAL_ERROR) {
        ::Sleep(50);
        started = ::CreateProcessW(application, commandLine, nullptr, nullptr, inherit, flags, nullptr, directory,
                                   startup, process);
    }
    return started;
}

}  // namespace qf
