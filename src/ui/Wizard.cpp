#include "ui/Wizard.h"

#include <commctrl.h>
#include <prsht.h>

#include "app/Dispatch.h"
#include "app/SettingsLoad.h"
#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ProgressNote.h"
#include "core/ResourceText.h"
#include "drivers/Usb3DriversReady.h"
#include "process/CommandLine.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "process/SystemTools.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/BootWimDialog.h"
#include "ui/SharedResources.h"
#include "ui/SmallDialogs.h"
#include "ui/WindowCentring.h"
#include "ui/WizardRules.h"
#include "ui/pages/WizardPages.h"
#include "ui/settings/SettingsSheet.h"
#include "winre/ExtractionDialog.h"
#include "winre/WinRESearchDialog.h"

namespace qf {
namespace {

// The sheet's own button ids (Wine ignores the messages that set their
// texts or show them, and XP lacks those).
constexpr int kSheetBack = 0x3023;
constexpr int kSheetNext = 0x3024;
constexpr int kSheetFinish = 0x3025;
constexpr DWORD kMessageFilterAllow = 1;  // MSGFLT_ALLOW

struct PageRecord {
    int dialog;
    UINT title;
    UINT subtitle;
};

constexpr PageRecord kPages[kPageCount] = {
    {kPageWelcome, IDS_WIZ_TITLE_WELCOME, IDS_WIZ_SUB_WELCOME},
    {kPageProject, IDS_WIZ_TITLE_PROJECT, IDS_WIZ_SUB_PROJECT},
    {kPageRequirements, IDS_WIZ_TITLE_REQUIREMENTS, IDS_WIZ_SUB_REQUIREMENTS},
    {kPageUsb3, IDS_WIZ_TITLE_USB3, IDS_WIZ_SUB_USB3},
    {kPageWinReType, IDS_WIZ_TITLE_BUILD_TYPE, IDS_WIZ_SUB_WINRE_TYPE},
    {kPageWinPeType, IDS_WIZ_TITLE_BUILD_TYPE, IDS_WIZ_SUB_WINPE_TYPE},
    {kPageSummary, IDS_WIZ_TITLE_SUMMARY, IDS_WIZ_SUB_SUMMARY},
    {kPageCreating, IDS_WIZ_TITLE_CREATING, IDS_WIZ_SUB_CREATING},
    {kPageComplete, IDS_WIZ_TITLE_COMPLETE, IDS_WIZ_SUB_COMPLETE},
};

CommandHost CommandHostNow() {
    const HostInfo& host = Host();
    const OptionalFunctions& f = Optional();
    bool virtualDisks = f.openVirtualDisk && f.attachVirtualDisk && f.getVirtualDiskPhysicalPath &&
                        f.detachVirtualDisk;
    return {IsWindows7OrLater(host), IsWindows10OrLater(host) && virtualDisks};
}

NavigationFacts NavigationNow() {
    NavigationFacts facts;
    facts.projectType = PrimaryBuildConfig().projectType;
    facts.unattended = Wizard().unattended;
    facts.usb3Needed = Usb3Needed(General().win7PeUsb3, Usb3DriversReady());
    return facts;
}

void SetMenuState(UINT command, int state) {
    HMENU menu = Wizard().menu;
    if (menu == nullptr || state == kMenuUnchanged) return;
    ::EnableMenuItem(menu, command, MF_BYCOMMAND | (state == kMenuEnabled ? MF_ENABLED : MF_GRAYED));
}

void ApplyCommands(const PageCommands& c) {
    HWND sheet = Wizard().mainWindow;
    if (sheet == nullptr) return;
    if (c.setButtons) {
        ::PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, c.buttons);
        // The sheet disables a focused Back or Next and leaves the focus
        // there, where no key reaches the sheet any more (Esc included).
        HWND focus = ::GetFocus();
        bool backOff = focus == ::GetDlgItem(sheet, kSheetBack) && !(c.buttons & kButtonBack);
        bool nextOff = focus == ::GetDlgItem(sheet, kSheetNext) && !(c.buttons & kButtonNext);
        if (backOff || nextOff) {
            int target = (c.buttons & kButtonFinish) ? kSheetFinish : (c.buttons & kButtonNext) ? kSheetNext : IDCANCEL;
            ::PostMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(sheet, target)), TRUE);
        }
    }
    if (c.hideBackNext) {
        ::ShowWindow(::GetDlgItem(sheet, kSheetBack), SW_HIDE);
        ::ShowWindow(::GetDlgItem(sheet, kSheetNext), SW_HIDE);
    }
    if (c.nextLabel != kNextUnchanged)
        ::SetDlgItemTextW(sheet, kSheetNext, Text(c.nextLabel == kNextStart ? IDS_WIZ_START : IDS_WIZ_NEXT).c_str());
    SetMenuState(IDM_SETTINGS, c.settings);
    SetMenuState(IDM_VIEW_LOG, c.viewLog);
    SetMenuState(IDM_BOOT_WIM, c.bootWim);
    SetMenuState(IDM_SEARCH_WINRE, c.searchWinRE);
    SetMenuState(IDM_EXTRACT_WINRE, c.extractWinRE);
}

}  // namespace

void ApplySheetCommands(const PageCommands& commands) { ApplyCommands(commands); }

namespace {

void ApplyPhase(int page, int phase) {
    ApplyCommands(CommandsFor(page, phase, CommandHostNow(), kLanded, Wizard().unattended));
}

bool BrowseWindowsSource(HWND owner, std::wstring& path) { return OpenFileOfKind(owner, kFileWindowsSource, path); }

// By its full path: a notepad.exe planted in the program folder would
// otherwise run first, with the program's rights.
std::wstring NotepadCommand(const std::wstring& file) {
    return SystemToolCommandLine(SystemToolPath(L"notepad.exe"), FormatText(L"\"%s\"", file.c_str()));
}

void EditSettingsFile(HWND owner) {
    if (::MessageBoxW(owner, Text(IDS_WIZ_ASK_EDIT_SETTINGS).c_str(), Text(IDS_WIZ_CONFIRM_ACTION).c_str(),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RunAndWait(owner, Text(IDS_WIZ_PROGRAM_PAUSED), Text(IDS_WIZ_EDITING_SETTINGS),
               NotepadCommand(Process().paths.settingsPath));
    LoadGeneralSettings();  // also when Notepad could not be started
    BuildLog::LogLine(Text(IDS_WIZ_SETTINGS_RELOADED), 2);
}

void ViewLog(HWND owner) {
    const std::wstring& log = Process().paths.logPath;
    if (log.empty() || ::GetFileAttributesW(log.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ::MessageBoxW(owner, Text(IDS_WIZ_NO_LOG_FILE).c_str(), Text(IDS_WIZ_VIEW_LOG).c_str(),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    RunAndWait(owner, Text(IDS_WIZ_PROGRAM_PAUSED), Text(IDS_WIZ_VIEWING_LOG), NotepadCommand(log));
}

void OpenSettings(HWND owner, bool shiftHeld, bool ctrlHeld) {
    // Without the settings sheet, plain Settings edits the file as Shift+Ctrl
    // does; Shift alone asks for the sheet.
    if ((shiftHeld && ctrlHeld) || (!kLanded.settingsSheet && !shiftHeld)) EditSettingsFile(owner);
    else if (kLanded.settingsSheet) ::qf::OpenSettings(owner);
}

// Page windows ---------------------------------------------------------

void PlaceSheet(HWND sheet) {
    RECT r{};
    if (!::GetWindowRect(sheet, &r)) return;
    long width = r.right - r.left;
    long height = SheetHeightWithMenu(r.bottom - r.top, ::GetMenu(sheet) != nullptr, ::GetSystemMetrics(SM_CYMENU));
    long x = 0, y = 0;
    HWND corvane = nullptr;
    if (Wizard().unattended && ProcessCommandLine().IsPresent(L"cvw")) corvane = FindCorvaneWindow(sheet);
    RECT area{};
    if (corvane != nullptr && ::GetWindowRect(corvane, &area)) {
        CentredOrigin({area.left, area.top, area.right, area.bottom}, width, height, x, y);
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = Process().centringMonitor;
        if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) area = info.rcMonitor;
        else ::GetWindowRect(::GetDesktopWindow(), &area);
        MonitorOrigin({area.left, area.top, area.right, area.bottom}, width, height, x, y);
    }
    ::SetWindowPos(sheet, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT CALLBACK FirstPageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && Wizard().mainWindow != nullptr) PlaceSheet(Wizard().mainWindow);
    return 1;  // create the page
}

int PageOf(HWND page) { return static_cast<int>(::GetWindowLongPtrW(page, DWLP_USER)); }

void SetResult(HWND page, LONG_PTR result) { ::SetWindowLongPtrW(page, DWLP_MSGRESULT, result); }

void InitialisePage(HWND page, int id) {
    const SharedUi& ui = Ui();
    switch (id) {
        case kPageWelcome:
            if (ui.captionFonts[2])
                ::SendDlgItemMessageW(page, IDC_WELCOME_CAPTION, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(ui.captionFonts[2]), FALSE);
            ::SetDlgItemTextW(page, IDC_WELCOME_TEXT,
                              Text(IsWindows7OrLater(Host()) ? IDS_WIZ_WELCOME_TEXT_WINRE : IDS_WIZ_WELCOME_TEXT).c_str());
            ApplyPhase(id, kPhaseCreated);
            break;
        case kPageSummary:
            if (ui.captionFonts[0])
                ::SendDlgItemMessageW(page, IDC_SUMMARY_CAPTION, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(ui.captionFonts[0]), FALSE);
            break;
        case kPageComplete:
            if (ui.captionFonts[1])
                ::SendDlgItemMessageW(page, IDC_COMPLETE_TITLE, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(ui.captionFonts[1]), FALSE);
            break;
        default:
            break;
    }
}

// The project type page keeps the choice in the build configuration.
void ShowProjectType(HWND page) {
    BuildConfig& config = PrimaryBuildConfig();
    bool winreAllowed = IsWindows7OrLater(Host());
    if (!winreAllowed && config.projectType == kProjectQFWinRE) {
        config.projectType = kProjectQFWinPE;
        config.architecture = kArchX86;
    }
    ::EnableWindow(::GetDlgItem(page, IDC_PROJECT_WINRE), winreAllowed);
    ::EnableWindow(::GetDlgItem(page, IDC_PROJECT_WINRE_TEXT), winreAllowed);
    ::CheckRadioButton(page, IDC_PROJECT_WINRE, IDC_PROJECT_WINPE,
                       config.projectType == kProjectQFWinRE ? IDC_PROJECT_WINRE : IDC_PROJECT_WINPE);
}

void StoreProjectType(HWND page) {
    PrimaryBuildConfig().projectType =
        ::IsDlgButtonChecked(page, IDC_PROJECT_WINRE) == BST_CHECKED ? kProjectQFWinRE : kProjectQFWinPE;
}

// The sheet gives an exterior page's labels a white ground; they sit on the
// page's own colour beside the painted panel.
LRESULT CALLBACK ExteriorLabels(HWND page, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_CTLCOLORSTATIC) {
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_3DFACE));
    }
    return ::DefSubclassProc(page, message, wParam, lParam);
}

bool OnNotify(HWND page, const NMHDR& header) {
    const int id = PageOf(page);
    switch (header.code) {
        case PSN_SETACTIVE:
            // Installed after the sheet's own subclass, so that it runs first.
            if (IsExteriorPage(id)) ::SetWindowSubclass(page, ExteriorLabels, 1, 0);
            ApplyPhase(id, kPhaseActive);
            if (id == kPageProject) ShowProjectType(page);
            ActivatePage(page, id);
            SetResult(page, 0);
            return true;
        case PSN_WIZNEXT:
        case PSN_WIZBACK: {
            if (id == kPageProject) StoreProjectType(page);
            LeavePage(page, id);
            NavigationFacts facts = NavigationNow();
            int target = header.code == PSN_WIZNEXT ? NextPage(id, facts) : BackPage(id, facts);
            SetResult(page, target == kPageNone ? -1 : target);
            return true;
        }
        case PSN_QUERYCANCEL: {
            CancelDecision decision = DecideCancel(PageCancelFacts(id));
            AnswerPageCancel(page, id, decision);
            SetResult(page, decision == kCancelClose ? FALSE : TRUE);
            return true;
        }
        case PSN_WIZFINISH:
            FinishPage(page, id);
            SetResult(page, FALSE);
            return true;
        case NM_CLICK:
        case NM_RETURN:
            if (header.idFrom == IDC_TUTORIAL_WINRE || header.idFrom == IDC_TUTORIAL_WINPE) {
                const wchar_t* path = header.idFrom == IDC_TUTORIAL_WINRE ? L"howto/qfwinre_tutorial.htm"
                                                                           : L"howto/qfwinpe_tutorial.htm";
                OpenWebAddress(page, WebSiteAddress() + path);
                return true;
            }
            return ClickPageLink(page, id, header.idFrom);
        default:
            return false;
    }
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* sheetPage = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
            int id = static_cast<int>(sheetPage->lParam);
            ::SetWindowLongPtrW(page, DWLP_USER, id);
            InitialisePage(page, id);
            return TRUE;
        }
        case WM_PAINT:
            if (!IsExteriorPage(PageOf(page))) return FALSE;
            PaintSidePanel(page);
            return TRUE;
        case WM_NOTIFY:
            return OnNotify(page, *reinterpret_cast<NMHDR*>(lParam)) ? TRUE : FALSE;
        case kNoteMessage:
            ReceivePageNote(page, PageOf(page), wParam);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_PROJECT_SETTINGS && HIWORD(wParam) == BN_CLICKED &&
                PageOf(page) == kPageProject) {
                OpenSettings(Wizard().mainWindow, false, false);
                return TRUE;
            }
            if (HIWORD(wParam) == BN_CLICKED && ClickPageRadio(page, PageOf(page), LOWORD(wParam))) return TRUE;
            return HandleSharedMenu(page, message, wParam) ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM lParam) {
    if (message == PSCB_PRECREATE && lParam != 0) {
        auto* extended = reinterpret_cast<const WORD*>(lParam);
        if (extended[1] != 0xFFFF) reinterpret_cast<DLGTEMPLATE*>(lParam)->style |= WS_MINIMIZEBOX;
        return 0;
    }
    if (message != PSCB_INITIALIZED) return 0;
    WizardState& wizard = Wizard();
    wizard.mainWindow = sheet;
    ::SetWindowTextW(sheet, Text(IDS_PROGRAM_NAME).c_str());
    ::SetDlgItemTextW(sheet, kSheetNext, Text(IDS_WIZ_NEXT).c_str());
    ::SetDlgItemTextW(sheet, kSheetBack, Text(IDS_WIZ_BACK).c_str());
    ::SetDlgItemTextW(sheet, IDCANCEL, Text(IDS_WIZ_CANCEL).c_str());
    ::SetDlgItemTextW(sheet, kSheetFinish, Text(IDS_WIZ_FINISH).c_str());
    // The taskbar's announcement must reach an elevated program.
    if (auto allow = Optional().changeWindowMessageFilterEx; allow != nullptr && Ui().taskbarMessage != 0)
        allow(sheet, Ui().taskbarMessage, kMessageFilterAllow, nullptr);
    auto icon = [](int id, int size) {
        return reinterpret_cast<LPARAM>(::LoadImageW(ResourceModule(RT_GROUP_ICON, id), MAKEINTRESOURCEW(id),
                                                     IMAGE_ICON, size, size, LR_SHARED));
    };
    ::SendMessageW(sheet, WM_SETICON, ICON_BIG, icon(IDI_WIZARD_BIG, ::GetSystemMetrics(SM_CXICON)));
    ::SendMessageW(sheet, WM_SETICON, ICON_SMALL, icon(IDI_WIZARD_SMALL, ::GetSystemMetrics(SM_CXSMICON)));
    wizard.menu = ::LoadMenuW(ResourceModule(RT_MENU, IDM_WIZARD), MAKEINTRESOURCEW(IDM_WIZARD));
    if (wizard.menu) ::SetMenu(sheet, wizard.menu);
    return 0;
}

}  // namespace

WizardState& Wizard() {
    static WizardState state;
    return state;
}

bool HandleSharedMenu(HWND page, UINT message, WPARAM wParam) {
    if (message != WM_COMMAND || HIWORD(wParam) > 1) return false;
    HWND sheet = Wizard().mainWindow ? Wizard().mainWindow : page;
    switch (LOWORD(wParam)) {
        case IDM_ABOUT: ShowAbout(sheet); return true;
        case IDM_EXIT: ::PostMessageW(sheet, WM_CLOSE, 0, 0); return true;
        case IDM_SETTINGS:
            OpenSettings(sheet, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0);
            return true;
        case IDM_VIEW_LOG: ViewLog(sheet); return true;
        case IDM_SEARCH_WINRE: ShowWinRESearch(sheet); return true;
        case IDM_BOOT_WIM: ShowBootWimDialog(page); return true;
        case IDM_EXTRACT_WINRE:
            ShowWinREExtraction(ResourceModule(RT_DIALOG, IDD_EXTRACT_WINRE), sheet, BrowseWindowsSource);
            return true;
        default: return false;
    }
}

namespace {

// One page of the sheet; the texts must live until the sheet is made.
void DescribePage(PROPSHEETPAGEW& p, int dialog, const std::wstring& caption, const std::wstring* header,
                  const std::wstring* subtitle, bool placesSheet) {
    p.dwSize = sizeof p;
    p.hInstance = ResourceModule(RT_DIALOG, dialog);
    p.pszTemplate = MAKEINTRESOURCEW(dialog);
    p.pfnDlgProc = PageProc;
    p.lParam = dialog;
    // Wizard97 shows the page's caption as the window title otherwise.
    p.dwFlags = PSP_USETITLE;
    p.pszTitle = caption.c_str();
    if (header == nullptr) {
        p.dwFlags |= PSP_HIDEHEADER;
    } else {
        p.dwFlags |= PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
        p.pszHeaderTitle = header->c_str();
        p.pszHeaderSubTitle = subtitle->c_str();
    }
    if (placesSheet) {
        p.dwFlags |= PSP_USECALLBACK;
        p.pfnCallback = FirstPageCallback;
    }
}

// PropertySheetW's result: -1 when the sheet could not be made.
INT_PTR RunSheet(HPROPSHEETPAGE* handles, int count, const std::wstring& caption) {
    // pszbmHeader draws nothing here: the bitmap goes in loaded.
    HBITMAP header = static_cast<HBITMAP>(::LoadImageW(ResourceModule(RT_BITMAP, IDB_WIZARD_HEADER),
                                                       MAKEINTRESOURCEW(IDB_WIZARD_HEADER), IMAGE_BITMAP, 0, 0,
                                                       LR_CREATEDIBSECTION));
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof sheet;
    sheet.dwFlags = PSH_WIZARD97 | PSH_HEADER | PSH_WATERMARK | PSH_USECALLBACK | PSH_USEHBMHEADER;
    sheet.hwndParent = nullptr;
    sheet.hInstance = ResourceText::ProgramModule();
    sheet.pszCaption = caption.c_str();
    sheet.hbmHeader = header;
    sheet.nPages = static_cast<UINT>(count);
    sheet.nStartPage = 0;
    sheet.phpage = handles;
    sheet.pfnCallback = SheetCallback;
    INT_PTR result = count > 0 ? ::PropertySheetW(&sheet) : -1;
    WizardState& wizard = Wizard();
    wizard.mainWindow = nullptr;
    wizard.menu = nullptr;  // destroyed with the sheet
    if (header) ::DeleteObject(header);
    return result;
}

}  // namespace

void ShowWizard() {
    std::wstring title = Text(IDS_PROGRAM_NAME);
    std::wstring headerTexts[kPageCount][2];
    PROPSHEETPAGEW pages[kPageCount]{};
    HPROPSHEETPAGE handles[kPageCount]{};
    int made = 0;
    for (int i = 0; i < kPageCount; ++i) {
        const PageRecord& record = kPages[i];
        const bool exterior = IsExteriorPage(record.dialog);
        if (!exterior) {
            headerTexts[i][0] = Text(record.title);
            headerTexts[i][1] = Text(record.subtitle);
        }
        DescribePage(pages[i], record.dialog, title, exterior ? nullptr : &headerTexts[i][0], &headerTexts[i][1],
                     record.dialog == kPageWelcome);
        handles[made] = ::CreatePropertySheetPageW(&pages[i]);
        if (handles[made] != nullptr) ++made;
    }
    RunSheet(handles, made, title);
}

bool RunUnattendedSheet(const std::wstring& requirementsTitle, const std::wstring& creatingTitle) {
    const std::wstring caption = Text(IDS_PROGRAM_NAME);
    const std::wstring subtitles[2] = {Text(IDS_WIZ_SUB_REQUIREMENTS), Text(IDS_WIZ_SUB_CREATING)};
    PROPSHEETPAGEW pages[2]{};
    DescribePage(pages[0], kPageRequirements, caption, &requirementsTitle, &subtitles[0], true);
    DescribePage(pages[1], kPageCreating, caption, &creatingTitle, &subtitles[1], false);
    HPROPSHEETPAGE handles[2]{};
    int made = 0;
    for (PROPSHEETPAGEW& page : pages) {
        handles[made] = ::CreatePropertySheetPageW(&page);
        if (handles[made] != nullptr) ++made;
    }
    DWORD error = made == 2 ? 0 : ::GetLastError();
    if (made == 2) {
        BuildLog::LogText(IDS_UNATT_STARTED);
        if (RunSheet(handles, made, caption) != -1) return true;
        error = ::GetLastError();
    } else {
        for (int i = 0; i < made; ++i) ::DestroyPropertySheetPage(handles[i]);
    }
    // Without the sheet nothing was built: the caller must not take this
    // for a success (Boot WIM would boot a WIM that does not exist).
    BuildLog::LogLine(FormatText(Text(IDS_UNATT_ERR_FMT_SHEET).c_str(), static_cast<unsigned>(error)));
    Process().exitCode = 1;
    return false;
}

}  // namespace qf
