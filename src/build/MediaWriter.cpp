#include "build/MediaWriter.h"

#include <shellapi.h>

#include <string>

#include "build/BuildConfig.h"
#include "build/MediaLayoutRules.h"
#include "process/GeneralSettings.h"

namespace qf {

namespace {

constexpr int kTitleLooks = 81;
constexpr DWORD kTitleLookPauseMs = 25;

struct TitleSearch {
    const std::wstring* title = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TitleSearch*>(param);
    wchar_t text[256];
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    if (length >= 0 && std::wstring(text, static_cast<size_t>(length)) == *search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// FindWindowW compares titles without regard to case; Pressel's has to match exactly.
HWND FindTopLevelWindow(const std::wstring& title) {
    TitleSearch search;
    search.title = &title;
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

ScreenRect ToScreenRect(const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

void StartMediaWriter(HWND mainWindow, const BuildConfig& config) {
    const std::wstring& prog = config.programFolder;
    const std::wstring exe = prog + L"\\pressel.exe";
    const wchar_t* parameters = General().noUsbLimit ? L"/nousblimit" : nullptr;
    ShellExecuteW(mainWindow, L"open", exe.c_str(), parameters, prog.c_str(), SW_SHOWNORMAL);

    const std::wstring project = config.projectType == kProjectQFWinPE ? L"QFWinPE" : L"QFWinRE";
    const std::wstring title = PresselWindowTitle(project, config.corvaneVersion.major);
    HWND pressel = nullptr;
    for (int look = 0; look < kTitleLooks && !pressel; ++look) {
        Sleep(kTitleLookPauseMs);
        pressel = FindTopLevelWindow(title);
    }
    if (!pressel) return;

    RECT own{};
    RECT main{};
    if (!GetWindowRect(pressel, &own) || !mainWindow || !GetWindowRect(mainWindow, &main)) return;
    if (RectsOverlap(ToScreenRect(own), ToScreenRect(main))) return;
    const ScreenRect moved = CentreOn(ToScreenRect(own), ToScreenRect(main));
    SetWindowPos(pressel, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

}  // namespace qf
