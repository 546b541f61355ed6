// The unattended build's choices and the up-to-date window, in-process
// (its windows exist off-screen in the test prefix).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/UnattendedBuild.h"
#include "app/UnattendedRules.h"
#include "build/BuildConfig.h"
#include "process/CommandLine.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "ui/UpToDateWindow.h"

using namespace qf;

namespace {

TEST(UnattendedChoice, FromTheCommandLineAndTheBootWimCommand) {
    struct Case {
        UnattendedEntry entry;
        UnattendedRequest request;
        int project, type, arch;
        bool switched, test;
    } cases[] = {
        {UnattendedEntry::CommandLine, {}, kProjectQFWinRE, kBuildBootMedia, kArchAmd64, false, false},
        // /32 alone changes nothing: only QFWinPE has an x86 build.
        {UnattendedEntry::CommandLine, {.x86 = true}, kProjectQFWinRE, kBuildBootMedia, kArchAmd64, false, false},
        {UnattendedEntry::CommandLine, {.qfwinpe = true}, kProjectQFWinPE, kBuildBootMedia, kArchAmd64, false, false},
        {UnattendedEntry::CommandLine, {.qfwinpe = true, .x86 = true}, kProjectQFWinPE, kBuildBootMedia, kArchX86,
         false, false},
        {UnattendedEntry::CommandLine, {.cvw = true, .cvwValue = 1}, kProjectQFWinRE, kBuildCvwBootWim, kArchAmd64,
         false, true},
        {UnattendedEntry::CommandLine, {.cvw = true}, kProjectQFWinRE, kBuildCvwWinRE, kArchAmd64, false, true},
        {UnattendedEntry::CommandLine, {.cvw = true, .useCvwBootWim = true}, kProjectQFWinRE, kBuildCvwBootWim,
         kArchAmd64, true, true},
        // /cvw:1 asks for CVW BootWIM itself: no switch to announce.
        {UnattendedEntry::CommandLine, {.cvw = true, .cvwValue = 1, .useCvwBootWim = true}, kProjectQFWinRE,
         kBuildCvwBootWim, kArchAmd64, false, true},
        {UnattendedEntry::CommandLine, {.cvw = true, .rebuild = true}, kProjectQFWinRE, kBuildCvwWinRE, kArchAmd64,
         false, false},
        // With /cvw, /qfwinpe and /32 do not count.
        {UnattendedEntry::CommandLine, {.cvw = true, .qfwinpe = true, .x86 = true}, kProjectQFWinRE, kBuildCvwWinRE,
         kArchAmd64, false, true},
        // The Boot WIM command has decided already: no rebuild test here.
        {UnattendedEntry::CvwBootWim, {.cvw = true}, kProjectQFWinRE, kBuildCvwBootWim, kArchAmd64, false, false},
        {UnattendedEntry::CvwWinRE, {.qfwinpe = true}, kProjectQFWinRE, kBuildCvwWinRE, kArchAmd64, false, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        UnattendedChoice choice = ChooseUnattendedBuild(c.entry, c.request);
        EXPECT_EQ(choice.projectType, c.project) << row;
        EXPECT_EQ(choice.buildType, c.type) << row;
        EXPECT_EQ(choice.architecture, c.arch) << row;
        EXPECT_EQ(choice.switchedToBootWim, c.switched) << row;
        EXPECT_EQ(choice.testRebuild, c.test) << row;
        ++row;
    }
}

TEST(UnattendedChoice, PageTitles) {
    struct Case {
        int project, arch, type;
        const wchar_t* requirements;
        const wchar_t* creating;
    } cases[] = {
        {kProjectQFWinPE, kArchAmd64, kBuildBootMedia, L"Req - QFWinPE (AMD64)", L"Cre - QFWinPE (AMD64)"},
        {kProjectQFWinPE, kArchX86, kBuildBootFile, L"Req - QFWinPE (x86)", L"Cre - QFWinPE (x86)"},
        {kProjectQFWinRE, kArchAmd64, kBuildBootMedia, L"Req - QFWinRE", L"Cre - QFWinRE"},
        {kProjectQFWinRE, kArchAmd64, kBuildCvwBootWim, L"Req - QFWinRE (CVW BootWIM)", L"Cre - QFWinRE (CVW BootWIM)"},
        {kProjectQFWinRE, kArchX86, kBuildCvwWinRE, L"Req - QFWinRE (CVW WinRE)", L"Cre - QFWinRE (CVW WinRE)"},
    };
    for (const Case& c : cases) {
        UnattendedTitles titles = UnattendedPageTitles(c.project, c.arch, c.type, L"Req", L"Cre");
        EXPECT_EQ(titles.requirements, c.requirements);
        EXPECT_EQ(titles.creating, c.creating);
    }
}

// What a second thread sees of the window before it answers.
struct Seen {
    bool found = false;
    int height = 0, collapsedHeight = 0;
    bool okVisible = false, okEnabled = false;
    std::wstring okText, cancelText, status;
    bool detailsVisible = true, linkVisible = true, barVisible = true;
    LRESULT defaultId = 0;
    bool cancelHasFocus = false;
    RECT window{};
    bool openAfterFirstAnswer = false;
};

HWND WaitForWindow(const wchar_t* title) {
    for (int i = 0; i < 500; ++i) {
        if (HWND w = ::FindWindowW(nullptr, title)) {
            if (::IsWindowVisible(w)) return w;
        }
        ::Sleep(10);
    }
    return nullptr;
}

std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

// Runs the window on this thread; another thread looks at it and presses
// answer, then (when given) second.
Seen RunWindow(const std::wstring& caption, bool offer, int answer, bool& rebuild, int second = 0) {
    Seen seen;
    std::thread user([&] {
        HWND w = WaitForWindow(caption.c_str());
        if (w == nullptr) return;
        ::Sleep(50);  // let the window take its shown state
        seen.found = true;
        ::GetWindowRect(w, &seen.window);
        RECT group{};
        ::GetWindowRect(::GetDlgItem(w, IDC_BWP_DETAILS_GROUP), &group);
        seen.height = seen.window.bottom - seen.window.top;
        seen.collapsedHeight = group.top - seen.window.top;
        HWND ok = ::GetDlgItem(w, IDOK);
        seen.okVisible = ::IsWindowVisible(ok);
        seen.okEnabled = ::IsWindowEnabled(ok);
        seen.okText = ItemText(w, IDOK);
        seen.cancelText = ItemText(w, IDCANCEL);
        seen.status = ItemText(w, IDC_BWP_STATUS);
        seen.detailsVisible = ::IsWindowVisible(::GetDlgItem(w, IDC_BWP_DETAILS));
        seen.linkVisible = ::IsWindowVisible(::GetDlgItem(w, IDC_BWP_LINK));
        seen.barVisible = ::IsWindowVisible(::GetDlgItem(w, IDC_PROGRESS));
        seen.defaultId = LOWORD(::SendMessageW(w, DM_GETDEFID, 0, 0));
        // The focus lands once the window's activation is through, which a
        // busy machine can delay past the short wait above.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        for (int waited = 0; waited < 5000; waited += 10) {
            if (::GetGUIThreadInfo(::GetWindowThreadProcessId(w, nullptr), &info) && info.hwndActive == w &&
                info.hwndFocus != nullptr)
                break;
            ::Sleep(10);
        }
        seen.cancelHasFocus = info.hwndFocus == ::GetDlgItem(w, IDCANCEL);
        ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(w, answer)));
        if (second == 0) return;
        ::Sleep(100);
        seen.openAfterFirstAnswer = ::IsWindow(w);
        ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(second, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(w, second)));
    });
    rebuild = ShowUpToDateWindow(L"CVW WinRE is up to date. A rebuild is not required.", caption, offer);
    user.join();
    return seen;
}

TEST(UpToDateWindow, OfferingARebuild) {
    for (int answer : {IDOK, IDCANCEL}) {
        bool rebuild = false;
        Seen seen = RunWindow(L"QF test - CVW WinRE", true, answer, rebuild);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(rebuild, answer == IDOK);
        EXPECT_EQ(seen.height, seen.collapsedHeight);
        EXPECT_TRUE(seen.okVisible);
        EXPECT_TRUE(seen.okEnabled);
        EXPECT_EQ(seen.okText, L"Rebuild");
        EXPECT_EQ(seen.cancelText, L"Close");
        EXPECT_EQ(seen.status, L"CVW WinRE is up to date. A rebuild is not required.");
        EXPECT_FALSE(seen.detailsVisible);
        EXPECT_FALSE(seen.linkVisible);
        EXPECT_FALSE(seen.barVisible);
        EXPECT_EQ(seen.defaultId, IDCANCEL);
        EXPECT_TRUE(seen.cancelHasFocus);
    }
}

TEST(UpToDateWindow, WithoutAnOfferOkIsGoneAndCannotRebuild) {
    bool rebuild = true;
    // A click the hidden button cannot get from a user still chooses nothing.
    Seen seen = RunWindow(L"QF test - no offer", false, IDOK, rebuild, IDCANCEL);
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(seen.okVisible);
    EXPECT_FALSE(seen.okEnabled);
    EXPECT_TRUE(seen.openAfterFirstAnswer);
    EXPECT_FALSE(rebuild);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(w, m, wp, lp); }

TEST(UpToDateWindow, PlacedOverCorvaneWhenCorvaneAsked) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QfUpToDateTest";
    ::RegisterClassW(&wc);
    HWND corvane = ::CreateWindowExW(0, L"QfUpToDateTest", L"Corvane 3.62", WS_OVERLAPPEDWINDOW, 40, 60, 700, 500,
                                     nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(corvane, nullptr);
    ::ShowWindow(corvane, SW_SHOWNORMAL);
    ProcessCommandLine().Parse({L"prog", L"/cvw"});
    ProcessCommandLine().Declare(L"cvw", true, false);
    ASSERT_TRUE(ProcessCommandLine().IsPresent(L"cvw"));
    RECT placed{};
    ::GetWindowRect(corvane, &placed);
    ASSERT_EQ(placed.left, 40);
    bool rebuild = false;
    Seen seen = RunWindow(L"QF test - over Corvane", true, IDCANCEL, rebuild);
    ProcessCommandLine().Parse({L"prog"});
    ::DestroyWindow(corvane);
    ASSERT_TRUE(seen.found);
    const long centre = (seen.window.left + seen.window.right) / 2;
    EXPECT_NEAR(centre, 40 + 700 / 2, 1);
    EXPECT_GT(seen.window.top, 60);
}

}  // namespace
