// The host's web browser: the shell's handler of http and https addresses.
// It records the address it was given in C:\simhost\calls.log
// ("browser\t<address>") and exits.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "../common/HostText.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring address = argv != nullptr && count > 1 ? argv[1] : L"";
    if (argv) ::LocalFree(argv);
    FILE* log = _wfopen(L"C:\\simhost\\calls.log", L"ab");
    if (!log) return 1;
    std::string line = simhost::Utf8(L"browser\t" + address + L"\r\n");
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
    return 0;
}
