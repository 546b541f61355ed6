#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "process/ProcessState.h"
#include "ui/CentringRules.h"
#include "ui/WindowCentring.h"

using namespace qf;

namespace {

TEST(Centring, CorvaneTitles) {
    struct Case {
        const wchar_t* title;
        bool corvane;
    } cases[] = {
        {L"Corvane 3.50", true},          {L"Corvane (x64) 3.12 - Backup", true},
        {L"Restore - Corvane 3.1", true}, {L"Corvane 2.9", false},
        {L"corvane 3.50", false},         {L"Corvane (x86) 3.5", false},
        {L"Corvane 30", false},           {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCorvaneTitle(c.title), c.corvane) << std::wstring(c.title).size();
}

TEST(Centring, Origin) {
    long x = 0, y = 0;
    CentredOrigin({100, 50, 900, 650}, 200, 100, x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    CentredOrigin({0, 0, 300, 200}, 500, 400, x, y);  // larger than the area: it overhangs evenly
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, -100);
}

// Real top-level windows (off-screen under the test host's graphics driver).
class CorvaneWindows : public ::testing::Test {
protected:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(w, m, wp, lp); }

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QfCentringTest";
        ::RegisterClassW(&wc);
    }
    void TearDown() override {
        for (HWND w : made_) ::DestroyWindow(w);
        Process().centringMonitor = nullptr;
    }
    HWND Make(const wchar_t* title, int x, int y, int width, int height, int show) {
        HWND w = ::CreateWindowExW(0, L"QfCentringTest", title, WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(w, nullptr);
        if (show != SW_HIDE) ::ShowWindow(w, show);
        made_.push_back(w);
        return w;
    }
    static RECT Rect(HWND w) {
        RECT r{};
        ::GetWindowRect(w, &r);
        return r;
    }
    std::vector<HWND> made_;
};

TEST_F(CorvaneWindows, CentresOverTheVisibleCorvaneWindow) {
    // Made first, so that the windows to be skipped are above it in the z-order.
    HWND corvane = Make(L"Corvane (x64) 3.50", 100, 100, 800, 600, SW_SHOWNOACTIVATE);
    HWND minimised = Make(L"Corvane 3.8", 0, 0, 400, 300, SW_SHOWMINNOACTIVE);
    HWND hidden = Make(L"Corvane 3.9 (hidden)", 0, 0, 400, 300, SW_HIDE);
    for (HWND w : {minimised, hidden}) ::SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND window = Make(L"QFWinPE/RE Builder", 0, 0, 300, 200, SW_HIDE);
    ASSERT_TRUE(::IsIconic(minimised));

    EXPECT_EQ(FindCorvaneWindow(window), corvane);
    EXPECT_TRUE(CentreOverCorvane(window, window));
    RECT r = Rect(window);
    EXPECT_EQ(r.left, 100 + 400 - 150);
    EXPECT_EQ(r.top, 100 + 300 - 100);
    EXPECT_EQ(r.right - r.left, 300);  // only moved
}

TEST_F(CorvaneWindows, WithoutCorvaneTheWindowGoesToTheCentringMonitor) {
    HWND own = Make(L"Corvane 3.50", 50, 50, 640, 480, SW_SHOWNOACTIVATE);  // the program's main window
    HWND window = Make(L"Boot WIM", 0, 0, 300, 200, SW_HIDE);
    Process().centringMonitor = ::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetMonitorInfoW(Process().centringMonitor, &info));

    EXPECT_EQ(FindCorvaneWindow(own), nullptr);
    EXPECT_FALSE(CentreOverCorvane(window, own));
    RECT r = Rect(window);
    const RECT& m = info.rcMonitor;
    EXPECT_EQ(r.left, m.left + (m.right - m.left) / 2 - 150);
    EXPECT_EQ(r.top, m.top + (m.bottom - m.top) / 2 - 100);
}

}  // namespace
