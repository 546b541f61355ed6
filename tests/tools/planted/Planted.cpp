// A file planted where a system tool or library would be found by its bare
// name (the program's folder, the current folder, a DLL folder). It records
// that it ran (built as a program) or was loaded (built as a library) in
// planted.log beside itself, as "ran|loaded <own path> by <process path>",
// and does nothing else.
#include <windows.h>

namespace {

void AppendUtf8(HANDLE file, const wchar_t* text) {
    char buffer[3 * MAX_PATH];
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    DWORD written = 0;
    if (n > 1) ::WriteFile(file, buffer, static_cast<DWORD>(n - 1), &written, nullptr);
}

void Record(HMODULE self, const wchar_t* what) {
    wchar_t own[MAX_PATH] = {}, process[MAX_PATH] = {}, log[MAX_PATH] = {};
    ::GetModuleFileNameW(self, own, MAX_PATH);
    ::GetModuleFileNameW(nullptr, process, MAX_PATH);
    ::lstrcpynW(log, own, MAX_PATH);
    wchar_t* slash = nullptr;
    for (wchar_t* p = log; *p; ++p)
        if (*p == L'\\') slash = p;
    if (!slash || (slash - log) + 13 >= MAX_PATH) return;
    ::lstrcpyW(slash + 1, L"planted.log");
    HANDLE file = ::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    AppendUtf8(file, what);
    AppendUtf8(file, L" ");
    AppendUtf8(file, own);
    AppendUtf8(file, L" by ");
    AppendUtf8(file, process);
    AppendUtf8(file, L"\r\n");
    ::CloseHandle(file);
}

}  // namespace

#ifdef QF_PLANTED_LIBRARY
extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Record(self, L"loaded");
    return TRUE;
}
#else
int wmain() {
    Record(nullptr, L"ran");
    return 0;
}
#endif
