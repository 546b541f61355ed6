#include "ui/WindowCentring.h"

#include "process/ProcessState.h"
#include "ui/CentringRules.h"

namespace qf {
namespace {

void CentreOver(HWND window, const RECT& area) {
    RECT own{};
    if (!::GetWindowRect(window, &own)) return;
    long x = 0, y = 0;
    CentredOrigin({area.left, area.top, area.right, area.bottom}, own.right - own.left, own.bottom - own.top, x, y);
    ::SetWindowPos(window, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct CorvaneSearch {
    HWND mainWindow;
    HWND found;
};

BOOL CALLBACK OnTopLevelWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<CorvaneSearch*>(param);
    if (!::IsWindowVisible(window) || ::IsIconic(window) || window == search.mainWindow) return TRUE;
    wchar_t title[101];
    int length = ::GetWindowTextW(window, title, 101);  // the first 100 characters
    if (length <= 0 || !IsCorvaneTitle(std::wstring_view(title, static_cast<size_t>(length)))) return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

void CentreOnMonitor(HWND window) {
    RECT area{};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = Process().centringMonitor;
    if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) area = info.rcMonitor;
    else ::GetWindowRect(::GetDesktopWindow(), &area);
    CentreOver(window, area);
}

HWND FindCorvaneWindow(HWND mainWindow) {
    CorvaneSearch search{mainWindow, nullptr};
    ::EnumWindows(OnTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool CentreOverCorvane(HWND window, HWND mainWindow) {
    RECT area{};
    HWND corvane = FindCorvaneWindow(mainWindow);
    if (corvane == nullptr || !::GetWindowRect(corvane, &area)) {
        CentreOnMonitor(window);
        return false;
    }
    CentreOver(window, area);
    return true;
}

}  // namespace qf
