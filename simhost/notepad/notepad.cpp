// The host's Notepad: records its start in C:\simhost\calls.log
// ("notepad\t<command line>"), shows a window titled "<file name> - Notepad"
// and, when it closes, applies the edit that the host's settings ask for,
// as a user would have typed it. Settings in C:\simhost\notepad.cfg, one
// "Key=value" a line:
//   Edit=old|new   replace the first "old" by "new" (an empty old appends
//                  "new" as a line), written back in the file's encoding
//   Mode=wait      stay open until the window is closed (the default)
//   Mode=exit      apply the edit and exit at once
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "../common/HostText.h"

namespace {

using simhost::ReadAllBytes;
using simhost::Utf8;
using simhost::Wide;

struct Settings {
    bool hasEdit = false;
    std::wstring oldText, newText;
    bool exitAtOnce = false;
};

Settings ReadSettings() {
    Settings s;
    std::wstring text = Wide(ReadAllBytes(L"C:\\simhost\\notepad.cfg"));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        start = end + 1;
        if (line.rfind(L"Edit=", 0) == 0) {
            std::wstring edit = line.substr(5);
            size_t bar = edit.find(L'|');
            if (bar == std::wstring::npos) continue;
            s.hasEdit = true;
            s.oldText = edit.substr(0, bar);
            s.newText = edit.substr(bar + 1);
        } else if (line == L"Mode=exit") {
            s.exitAtOnce = true;
        }
    }
    return s;
}

void AppendCall(const std::wstring& line) {
    FILE* log = _wfopen(L"C:\\simhost\\calls.log", L"ab");
    if (!log) return;
    std::string bytes = Utf8(line + L"\r\n");
    std::fwrite(bytes.data(), 1, bytes.size(), log);
    std::fclose(log);
}

// The file named by the command line: the first argument after the program.
std::wstring FileArgument() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring file = argv != nullptr && count > 1 ? argv[1] : L"";
    if (argv) ::LocalFree(argv);
    return file;
}

void ApplyEdit(const Settings& s, const std::wstring& path) {
    if (!s.hasEdit || path.empty()) return;
    std::string bytes = ReadAllBytes(path);
    bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                 static_cast<unsigned char>(bytes[1]) == 0xFE;
    bool bom8 = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    std::wstring text;
    if (utf16) text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    else text = Wide(bom8 ? bytes.substr(3) : bytes);
    if (s.oldText.empty()) {
        if (!text.empty() && text.back() != L'\n') text += L"\r\n";
        text += s.newText + L"\r\n";
    } else {
        size_t at = text.find(s.oldText);
        if (at == std::wstring::npos) return;
        text.replace(at, s.oldText.size(), s.newText);
    }
    std::string out;
    if (utf16) {
        out = "\xFF\xFE";
        out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        out = (bom8 ? "\xEF\xBB\xBF" : "") + Utf8(text);
    }
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    AppendCall(std::wstring(L"notepad\t") + ::GetCommandLineW());
    Settings settings = ReadSettings();
    std::wstring path = FileArgument();
    if (settings.exitAtOnce) {
        ApplyEdit(settings, path);
        return 0;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"Notepad";
    ::RegisterClassW(&windowClass);
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    std::wstring title = (name.empty() ? L"Untitled" : name) + L" - Notepad";
    HWND window = ::CreateWindowExW(0, L"Notepad", title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480, 320, nullptr,
                                    nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ::ShowWindow(window, show);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    ApplyEdit(settings, path);
    return 0;
}
