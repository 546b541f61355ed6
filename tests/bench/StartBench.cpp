// Bench helper of tests/bench/build.py: the cost of starting a program that
// does nothing, measured inside a simulated host. Started without arguments
// it starts itself with --noop ten times and prints each start-to-end time
// in milliseconds, one per line.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"--noop") == 0) return 0;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t command[MAX_PATH + 16];
    std::swprintf(command, MAX_PATH + 16, L"\"%ls\" --noop", self);
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < 10; ++i) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        LARGE_INTEGER start{}, end{};
        ::QueryPerformanceCounter(&start);
        if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ::QueryPerformanceCounter(&end);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        std::printf("%.1f\n", (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    }
    return 0;
}
