// Host tool of tests/host/test_wizard.py: the small dialogs' routines in a
// simulated host, driven by the host's UI driver. It writes what the routine
// returned to C:\simhost\uiprobe.txt (UTF-8).
//   uiprobe open KIND         OpenFileOfKind: the chosen path, or empty
//   uiprobe wait COMMAND      RunAndWait: "returned" once it has
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "ui/SmallDialogs.h"

using namespace qf;

namespace {

void Record(const std::wstring& text) {
    FILE* out = _wfopen(L"C:\\simhost\\uiprobe.txt", L"wb");
    if (!out) return;
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    wchar_t module[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module, length);
    Process().paths.programFolder = folder.substr(0, folder.find_last_of(L'\\'));
    HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
    if (shell == nullptr) shell = ::LoadLibraryW(L"shell32.dll");
    Optional().shCreateItemFromParsingName = reinterpret_cast<OptionalFunctions::ShCreateItemFn>(
        reinterpret_cast<void*>(::GetProcAddress(shell, "SHCreateItemFromParsingName")));
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring verb = argv[1];
    if (verb == L"open") {
        std::wstring path;
        OpenFileOfKind(nullptr, _wtoi(argv[2]), path);
        Record(path);
    } else if (verb == L"wait") {
        RunAndWait(nullptr, L"Program paused", L"Waiting", argv[2]);
        Record(L"returned");
    }
    ::CoUninitialize();
    return 0;
}
