/*
 * Runs the modal settings sheet and the shell's folder browser. OpenSettings clears the shared
 * SettingsSheetState, shows the sheet and, after it closes, acts on the flags left there: it may
 * run Notepad and show the sheet again. ShowSheet builds the pages from kPages, and SheetCallback
 * labels and centres the window once it exists. The program's settings are reloaded once, after
 * the last closing. BrowseForFolder stands apart from this and uses only its own callback.
 */
#include "ui/settings/SettingsSheet.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <iterator>

#include "app/SettingsLoad.h"
#include "core/ResourceText.h"
#include "process/ProcessState.h"
#include "res/SettingsIds.h"
#include "res/TextIds.h"
#include "ui/CentringRules.h"
#include "ui/SmallDialogs.h"
#include "ui/settings/SettingsPageKit.h"

namespace qf {
namespace {

// Pairs a dialog template with the procedure that serves it; ShowSheet makes one page from each
// entry.
struct PageEntry {
    int dialog;
    DLGPROC procedure;
};

// The sheet's order; General comes first and is where the sheet opens.
constexpr PageEntry kPages[] = {
    {IDD_SET_GENERAL, GeneralPageProc},         {IDD_SET_PROGRAM_PATHS, PathsPageProc},
    {IDD_SET_BUILD_OPTIONS, BuildOptionsPageProc}, {IDD_SET_LANGUAGE, LanguagePageProc},
    {IDD_SET_SCRIPTS, ScriptsPageProc},         {IDD_SET_QFLAUNCHER, LauncherPageProc},
    {IDD_SET_CVW_WINRE, CvwPageProc},
};

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
    if (message != PSCB_INITIALIZED) return 0;
    // Valid only while the sheet is open; ShowSheet sets it back to null afterwards.
    SettingsSheet().sheet = sheet;
    ::SetDlgItemTextW(sheet, IDOK, Text(IDS_SET_OK).c_str());
    ::SetDlgItemTextW(sheet, IDHELP, Text(IDS_SET_HELP).c_str());
    ::SetDlgItemTextW(sheet, IDCANCEL, Text(IDS_SET_CANCEL).c_str());
    // NB: a modal sheet opens at its owner's corner (+1,+1), not over it.
    RECT own{}, area{};
    HWND owner = ::GetWindow(sheet, GW_OWNER);
    // Without an owner, or if either rectangle cannot be read, the sheet stays where Windows put
    // it.
    if (::GetWindowRect(sheet, &own) && owner != nullptr && ::GetWindowRect(owner, &area)) {
        long x = 0, y = 0;
        CentredOrigin({area.left, area.top, area.right, area.bottom}, own.right - own.left, own.bottom - own.top, x,
                      y);
        ::SetWindowPos(sheet, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

void ShowSheet(HWND owner) {
    PROPSHEETPAGEW pages[std::size(kPages)]{};
    for (size_t i = 0; i < std::size(kPages); ++i) {
        PROPSHEETPAGEW& page = pages[i];
        page.dwSize = sizeof page;
        page.dwFlags = PSP_HASHELP;
        // Looked up for each dialog, as the template has to be loaded from the module that holds
        // it.
        page.hInstance = ResourceModule(RT_DIALOG, kPages[i].dialog);
        page.pszTemplate = MAKEINTRESOURCEW(kPages[i].dialog);
        page.pfnDlgProc = kPages[i].procedure;
    }
    // The header keeps only a pointer to the caption, so the string must live until PropertySheetW
    // returns.
    std::wstring caption = Text(IDS_SET_CAPTION);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes ppsp an array of page structures instead of page handles, and
    // without PSH_USECALLBACK the callback would be ignored. PSH_NOAPPLYNOW removes the Apply
    // button.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_NOCONTEXTHELP | PSH_USECALLBACK;
    header.hwndParent = owner;
    header.hInstance = ResourceText::ProgramModule();
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(std::size(kPages));
    header.nStartPage = 0;
    header.ppsp = pages;
    header.pfnCallback = SheetCallback;
    ::PropertySheetW(&header);
    SettingsSheet().sheet = nullptr;
}

// Carries the start folder through the browser's LPARAM. It points at the caller's string, which
// outlives the modal browser.
struct BrowseStart {
    const std::wstring* folder;
};

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data != 0) {
        const std::wstring& folder = *reinterpret_cast<const BrowseStart*>(data)->folder;
        // TRUE says that the parameter is a path and not an item list. This has to wait for
        // BFFM_INITIALIZED, when the browser can take a selection; an empty path leaves its own
        // start.
        if (!folder.empty()) ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
    }
    return 0;
}

}  // namespace

void OpenSettings(HWND owner) {
    SettingsSheetState& state = SettingsSheet();
    for (;;) {
        // Each opening starts clean; a flag left from the previous one would run Notepad or show
        // the sheet again without being asked.
        state = SettingsSheetState{};
        ShowSheet(owner);
        // Independent of editSettingsFile: either flag works alone, and with both set Notepad runs
        // before the sheet returns.
        bool reopen = state.reopen;
        if (state.editSettingsFile)
            EditInNotepad(owner, Process().paths.settingsPath, Text(IDS_WIZ_EDITING_SETTINGS));
        if (!reopen) break;
    }
    state = SettingsSheetState{};
    // Reached however the sheet was closed, since Notepad may have changed the file even when the
    // sheet was cancelled.
    LoadGeneralSettings();
}

std::wstring BrowseForFolder(int kind, HWND owner, const std::wstring& current) {
    static const unsigned kTitles[] = {IDS_SET_BROWSE_CORVANE, IDS_SET_BROWSE_OSTRANE, IDS_SET_BROWSE_VARNUM,
                                       IDS_SET_BROWSE_KIT, IDS_SET_BROWSE_CVW_BACKUP};
    // Keeps the index inside kTitles; an unknown kind gets the first title.
    if (kind < 0 || kind > kFolderCvwBackup) kind = kFolderCorvane;
    std::wstring title = Text(kTitles[kind]);
    // Stays null if the lookup fails, and the browser then starts from the desktop as its root.
    PIDLIST_ABSOLUTE drives = nullptr;
    ::SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &drives);
    BrowseStart start{&current};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = drives;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE |
                   (kind == kFolderCvwBackup ? 0 : BIF_NONEWFOLDERBUTTON);
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    std::wstring folder;
    if (chosen != nullptr) {
        wchar_t path[MAX_PATH] = {};
        // A choice without a file-system path leaves folder empty, the same result as cancelling.
        if (::SHGetPathFromIDListW(chosen, path)) folder = path;
        ::CoTaskMemFree(chosen);
    }
    // The browser uses this list as its root, so it is freed only after the dialog has closed.
    // Both lists belong to this function.
    if (drives != nullptr) ::CoTaskMemFree(drives);
    return folder;
}

}  // namespace qf
