// One stand-in for each of the maker's programs that the builder checks for,
// copies or starts. It does no real work: it appends its name and command
// line to the host's call record (C:\simhost\calls.log) so that tests can see
// that, and how, it was started, and it exits with the code given by the
// host setting HKCU\Software\QFSimHost\ExitCodes\<name> (0 when absent).
#include <windows.h>

#include <cstdio>
#include <string>

#include "../common/HostText.h"

#ifndef STANDIN_NAME
#error STANDIN_NAME must name the program
#endif
#define WIDEN2(x) L##x
#define WIDEN(x) WIDEN2(x)

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const wchar_t* name = WIDEN(STANDIN_NAME);
    simhost::TimingRecord timing(name);
    FILE* log = _wfopen(L"C:\\simhost\\calls.log", L"ab");
    if (log) {
        std::wstring line = std::wstring(name) + L"\t" + ::GetCommandLineW() + L"\r\n";
        int n = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), n, nullptr, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size() - 1, log);
        std::fclose(log);
    }
    DWORD code = 0, size = sizeof code;
    ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\QFSimHost\\ExitCodes", name, RRF_RT_REG_DWORD, nullptr, &code, &size);
    return static_cast<int>(code);
}
