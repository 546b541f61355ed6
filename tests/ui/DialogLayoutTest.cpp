// The wizard's dialog templates as the program creates them: every control
// lies inside its dialog, and the longest text it shows fits in it, in the
// font it is shown in. Texts set at run time are checked with their longest
// variant.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/ResourceText.h"
#include "res/ResourceIds.h"
#include "res/SettingsIds.h"
#include "res/TextIds.h"
#include "ui/SharedResources.h"

using namespace qf;

namespace {

std::wstring Text(UINT id) { return ResourceText::Load(id).Wide(); }

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct LongText {
    int dialog;
    int control;
    std::wstring text;
    int font;  // index into the caption fonts, -1 for the control's own
};

std::vector<LongText> RunTimeTexts() {
    std::wstring version = L"QFWinPE/RE Builder, Version 1.32";
    return {
        {IDD_PAGE_WELCOME, IDC_WELCOME_CAPTION, L"Welcome to \nQFWinPE/RE Builder", 2},
        {IDD_PAGE_WELCOME, IDC_WELCOME_TEXT, Text(IDS_WIZ_WELCOME_TEXT_WINRE), -1},
        {IDD_PAGE_SUMMARY, IDC_SUMMARY_CAPTION, L"Click Start to Begin", 0},
        {IDD_PAGE_COMPLETE, IDC_COMPLETE_TITLE, L"Build finished successfully.", 1},
        {IDD_PAGE_COMPLETE, IDC_COMPLETE_TITLE, L"Restore operation complete.", 1},
        {IDD_PAGE_COMPLETE, IDC_COMPLETE_TEXT,
         L"The installed Windows Recovery Environment (WinRE) has been updated.", -1},
        {IDD_PAGE_WINRE_TYPE, IDC_TYPE_CVW, L"Create QFWinRE WIM for use with Corvane Reb&oot (CVW BootWIM)", -1},
        {IDD_PAGE_WINRE_TYPE, IDC_TYPE_RESTORE, L"&Restore selected Windows Recovery Environment (WinRE)", -1},
        {IDD_PAGE_WINRE_TYPE, IDC_TYPE_RESTORE_TEXT,
         L"Use this option to replace the installed Recovery Environment with the user selected WinRE WIM.", -1},
        {IDD_PAGE_WINRE_TYPE, IDC_TYPE_STATUS, L"Contains QFWinRE x64 with Corvane 3.6.1.1234", -1},
        {IDD_PAGE_WINRE_TYPE, IDC_TYPE_STATUS, L"WinRE (QFWinRE status not supported in Windows 7)", -1},
        {IDD_PAGE_REQUIREMENTS, IDC_REQ_STATUS, L"Warnings exist. Please review them before continuing.", -1},
        {IDD_PAGE_USB3, IDC_USB3_STATUS, L"Extraction of USB 3 drivers complete.", -1},
        {IDD_PAGE_CREATING, IDC_BUILD_STATUS, L"Canceling build. Please wait...\nUnmounting image and discarding changes",
         -1},
        {IDD_ABOUT, IDC_ABOUT_LINE, version, -1},
        {IDD_ABOUT, IDC_ABOUT_LINK, L"https://www.quillfen.example/", -1},
        {IDD_RUN_AND_WAIT, IDC_RUN_AND_WAIT_TEXT, Text(IDS_WIZ_EDITING_SETTINGS), -1},
        {IDD_RUN_AND_WAIT, IDC_RUN_AND_WAIT_TEXT, Text(IDS_WIZ_VIEWING_LOG), -1},
        {IDD_EXTRACT_WINRE, IDC_EXT_STATUS, Text(IDS_EXT_CANCELED_WAIT) + L"\n" + Text(IDS_EXT_EXPORTING), -1},
        {IDD_EXTRACT_WINRE, IDC_EXT_STATUS, Text(IDS_EXT_WARNINGS), -1},
        {IDD_EXTRACT_WINRE, IDC_EXT_STATUS, Text(IDS_EXT_ERR_VOLUME) + L" (0x1126)", -1},
        {IDD_EXTRACT_WINRE, IDC_EXT_STATUS, Text(IDS_EXT_ERR_FREE_SPACE) + L" (0x70)", -1},
        {IDD_EXTRACT_WINRE, IDCANCEL, Text(IDS_EXT_CANCEL), -1},
        {IDD_WINRE_SEARCH, IDC_WRS_INSTRUCTION, Text(IDS_WRS_INSTRUCTION), -1},
        {IDD_WINRE_SEARCH, IDC_WRS_FOLDERS, L"1234567", -1},
        {IDD_WINRE_SEARCH, IDCANCEL, Text(IDS_WRS_CANCEL), -1},
        {IDD_SET_PROGRAM_PATHS, IDC_PTH_DETAILS, Text(IDS_SET_LINK_SELECTED_DETAILS), -1},
        {IDD_SET_PROGRAM_PATHS, IDC_PTH_KIT_VERSION, L"Windows 10 ADK (10.0.17763), version 10.0.17763.1", -1},
        {IDD_SET_PROGRAM_PATHS, IDC_PTH_INSTALLED_VERSION, Text(IDS_SET_WIM_NOT_CHECKED), -1},
    };
}

class DialogLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        double sx = 1.0, sy = 1.0;
        ComputeScaleFactors(sx, sy);
        CreateCaptionFonts(true, sx);
        ::LoadLibraryW(L"riched20.dll");  // the licence dialog's text control
    }
    static void TearDownTestSuite() { ReleaseFontsAndHook(); }

    void SetUp() override {
        parent_ = ::CreateWindowExW(0, L"STATIC", L"layout", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                    nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { ::DestroyWindow(parent_); }

    HWND Make(int id) {
        HWND dialog = ::CreateDialogParamW(ResourceText::ProgramModule(), MAKEINTRESOURCEW(id), parent_, QuietProc, 0);
        EXPECT_NE(dialog, nullptr) << "dialog " << id;
        return dialog;
    }

    // Size the text needs in the control, or a reason why it cannot fit.
    static std::wstring Misfit(HWND control, const std::wstring& text, HFONT font) {
        RECT box{};
        ::GetClientRect(control, &box);
        wchar_t cls[32] = {};
        ::GetClassNameW(control, cls, 32);
        LONG style = ::GetWindowLongW(control, GWL_STYLE);
        std::wstring shown = text;
        if (std::wstring(cls) == L"SysLink") {  // the markup is not shown
            for (const wchar_t* tag : {L"<a>", L"</a>"})
                for (size_t at; (at = shown.find(tag)) != std::wstring::npos;) shown.erase(at, wcslen(tag));
        }
        HDC dc = ::GetDC(control);
        HGDIOBJ old = ::SelectObject(dc, font ? font : reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        RECT need{0, 0, box.right, 0};
        UINT type = style & BS_TYPEMASK;
        bool button = std::wstring(cls) == L"Button" && type != BS_GROUPBOX;
        bool markBox = button && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON || type == BS_AUTOCHECKBOX ||
                                  type == BS_CHECKBOX);
        if (markBox) need.right -= ::GetSystemMetrics(SM_CXMENUCHECK) + 4;
        UINT flags = DT_CALCRECT | (button || std::wstring(cls) == L"SysLink" ? DT_SINGLELINE : DT_WORDBREAK);
        ::DrawTextW(dc, shown.c_str(), -1, &need, flags);
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        long room = markBox ? box.right - ::GetSystemMetrics(SM_CXMENUCHECK) - 4 : box.right;
        if (button && !markBox) room -= 6;  // push buttons keep a border
        if (need.right > room || need.bottom > box.bottom)
            return L"needs " + std::to_wstring(need.right) + L"x" + std::to_wstring(need.bottom) + L", has " +
                   std::to_wstring(room) + L"x" + std::to_wstring(box.bottom);
        return {};
    }

    HWND parent_ = nullptr;
};

constexpr int kDialogs[] = {IDD_PAGE_WELCOME,  IDD_PAGE_PROJECT, IDD_PAGE_REQUIREMENTS, IDD_PAGE_USB3,
                            IDD_PAGE_WINRE_TYPE, IDD_PAGE_WINPE_TYPE, IDD_PAGE_SUMMARY, IDD_PAGE_CREATING,
                            IDD_PAGE_COMPLETE, IDD_ABOUT,        IDD_RUN_AND_WAIT,
                            IDD_SET_GENERAL,   IDD_SET_PROGRAM_PATHS, IDD_SET_BUILD_OPTIONS, IDD_SET_LANGUAGE,
                            IDD_SET_SCRIPTS,   IDD_SET_QFLAUNCHER, IDD_SET_CVW_WINRE, IDD_EXTRACT_WINRE,
                            IDD_WINRE_SEARCH,  IDD_LICENCE};

struct Walk {
    HWND dialog;
    std::vector<HWND> controls;
};

BOOL CALLBACK Collect(HWND control, LPARAM p) {
    reinterpret_cast<Walk*>(p)->controls.push_back(control);
    return TRUE;
}

TEST_F(DialogLayout, EveryControlLiesInsideItsDialog) {
    for (int id : kDialogs) {
        HWND dialog = Make(id);
        if (dialog == nullptr) continue;
        RECT client{};
        ::GetClientRect(dialog, &client);
        Walk walk{dialog, {}};
        ::EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&walk));
        EXPECT_FALSE(walk.controls.empty()) << id;
        for (HWND control : walk.controls) {
            RECT r{};
            ::GetWindowRect(control, &r);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << "dialog " << id << " control " << ::GetDlgCtrlID(control) << " at " << r.left << "," << r.top
                << "-" << r.right << "," << r.bottom << " outside " << client.right << "x" << client.bottom;
        }
        ::DestroyWindow(dialog);
    }
}

TEST_F(DialogLayout, TemplateTextsFit) {
    for (int id : kDialogs) {
        HWND dialog = Make(id);
        if (dialog == nullptr) continue;
        Walk walk{dialog, {}};
        ::EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&walk));
        for (HWND control : walk.controls) {
            wchar_t text[1024] = {};
            ::GetWindowTextW(control, text, 1024);
            if (text[0] == 0) continue;
            EXPECT_EQ(Misfit(control, text, nullptr), L"") << "dialog " << id << " control " << ::GetDlgCtrlID(control);
        }
        ::DestroyWindow(dialog);
    }
}

TEST_F(DialogLayout, RunTimeTextsFitInTheirFonts) {
    for (const LongText& t : RunTimeTexts()) {
        HWND dialog = Make(t.dialog);
        if (dialog == nullptr) continue;
        HWND control = ::GetDlgItem(dialog, t.control);
        ASSERT_NE(control, nullptr) << t.dialog << " " << t.control;
        HFONT font = t.font >= 0 ? Ui().captionFonts[t.font] : nullptr;
        if (t.font >= 0) {
            ASSERT_NE(font, nullptr);
        }
        EXPECT_EQ(Misfit(control, t.text, font), L"") << "dialog " << t.dialog << " control " << t.control;
        ::DestroyWindow(dialog);
    }
}

// Mnemonics unique per page, and never the sheet's (N, B) or the menus' (F, H).
TEST_F(DialogLayout, MnemonicsUniqueAndFreeOfTheFramesKeys) {
    for (int id : kDialogs) {
        HWND dialog = Make(id);
        if (dialog == nullptr) continue;
        Walk walk{dialog, {}};
        ::EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&walk));
        std::wstring seen;
        for (HWND control : walk.controls) {
            wchar_t text[512] = {};
            ::GetWindowTextW(control, text, 512);
            for (const wchar_t* p = text; *p; ++p) {
                if (*p != L'&' || p[1] == 0) continue;
                if (p[1] == L'&') { ++p; continue; }
                wchar_t key = static_cast<wchar_t>(towupper(p[1]));
                EXPECT_EQ(std::wstring(L"NBFH").find(key), std::wstring::npos) << "dialog " << id << ": " << text;
                EXPECT_EQ(seen.find(key), std::wstring::npos) << "dialog " << id << " repeats &" << static_cast<char>(key);
                seen += key;
            }
        }
        ::DestroyWindow(dialog);
    }
}

}  // namespace
