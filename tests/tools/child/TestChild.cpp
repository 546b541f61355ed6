// A child process for the runner tests. It appends its command line to
// calls.txt beside itself (so that tests see what was run, and that nothing
// was), then behaves as its first argument that is not an option says:
//   lines-lf | lines-crlf   four lines, the fourth empty... and a last text without line feed
//   long                     a line of 6000 characters, then "end"
//   big N                    N numbered lines at once, then it ends at once
//   high                     "café Über" in the OEM code page, as dism.exe writes a pipe
//   cwd                      its current directory
//   commandline              its own command line
//   drivers                  /Add-Driver lines of several forms
//   listing                  image listing lines
//   forever                  "started", then it never ends
//   fail N                   "failing", exit code N
//   exit259                  a line, then exit code 259 (the value of STILL_ACTIVE)
//   progress                 a DISM-like console: banner, a bar drawn in place, exit code 3
//   noprogress               a DISM-like console that fails at once (no bar), exit code 2;
//                            like dism.exe it ends right after its last line
// Anything else: exit code 0.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Out(const std::string& bytes) {
    DWORD n = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

void Console(const std::wstring& text) {
    DWORD n = 0;
    ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

std::wstring Bar(int percent) {
    std::wstring inner(58, L' ');
    for (int i = 0; i < percent * 58 / 100; ++i) inner[static_cast<size_t>(i)] = L'=';
    wchar_t number[16];
    swprintf(number, 16, L"%d.0%%", percent);
    size_t len = wcslen(number);
    inner.replace((58 - len) / 2, len, number);
    return L"\r[" + inner + L"]";
}

void Record() {
    wchar_t path[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, n);
    file = file.substr(0, file.find_last_of(L'\\')) + L"\\calls.txt";
    FILE* f = _wfopen(file.c_str(), L"ab");
    if (!f) return;
    std::wstring line = ::GetCommandLineW();
    std::string bytes(line.begin(), line.end());  // the tests pass ASCII only
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Record();
    std::wstring mode;
    int next = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != L'/') {
            mode = argv[i];
            next = i + 1;
            break;
        }
    }
    auto number = [&](int fallback) { return next < argc ? _wtoi(argv[next]) : fallback; };

    if (mode == L"lines-lf") Out("one\ntwo\n\nfour\nno line feed");
    else if (mode == L"lines-crlf") Out("one\r\ntwo\r\n\r\nfour\r\nno line feed");
    else if (mode == L"long") Out(std::string(6000, 'x') + "\nend\n");
    else if (mode == L"big") {
        std::string all;
        for (int i = 1; i <= number(1000); ++i) all += "line " + std::to_string(i) + "\n";
        Out(all);
    } else if (mode == L"high") {
        const std::wstring text = L"caf\u00e9 \u00dcber\n";
        char bytes[64];
        int n = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), bytes, sizeof bytes,
                                      nullptr, nullptr);
        Out(std::string(bytes, static_cast<size_t>(n)));
    }
    else if (mode == L"cwd") {
        char dir[MAX_PATH];
        ::GetCurrentDirectoryA(MAX_PATH, dir);
        Out(std::string(dir) + "\n");
    } else if (mode == L"commandline") {
        std::wstring line = ::GetCommandLineW();
        Out(std::string(line.begin(), line.end()) + "\n");
    } else if (mode == L"drivers") {
        Out("Searching for driver packages to install...\r\n"
            "Found 4 driver package(s) to install.\r\n"
            "Installing 1 of 4 - C:\\Drivers\\Net\\E1G6032E.INF: The driver package was successfully installed.\r\n"
            "Installing 2 of 4 - storahci.inf: The driver package was successfully installed.\r\n"
            "Installing 3 of 4 - C:\\Drivers\\" + std::string(120, 'a') + ".inf: The driver package was successfully installed.\r\n"
            "Installing 4 of 4 - D:\\x\\usb.inf : Error - The driver package could not be installed.\r\n"
            "The operation completed successfully.\r\n");
    } else if (mode == L"listing") {
        Out("\\Windows\r\n\\Windows\\System32\r\n\\Windows\\System32\\QFLauncher.exe\r\n"
            "\\Sources\\Recovery\\RecEnv.exe\r\n");
    } else if (mode == L"forever") {
        Out("started\n");
        ::Sleep(INFINITE);
    } else if (mode == L"fail") {
        Out("failing\n");
        return number(1);
    } else if (mode == L"exit259") {
        Out("before the end\n");
        return 259;
    } else if (mode == L"progress") {
        Console(L"\r\nDeployment Image Servicing and Management tool\r\nVersion: 10.0.19041.1\r\n\r\nMounting image\r\n");
        for (int p : {10, 45, 80, 100}) {
            Console(Bar(p));
            ::Sleep(600);
        }
        Console(L"\r\nThe operation completed successfully.\r\n");
        return 3;
    } else if (mode == L"noprogress") {
        Console(L"\r\nDeployment Image Servicing and Management tool\r\nVersion: 10.0.19041.1\r\n\r\n"
                L"Error: 2\r\n\r\nThe system cannot find the file specified.\r\n");
        return 2;
    }
    return 0;
}
