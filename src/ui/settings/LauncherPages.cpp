// The QFLauncher page (the configuration folder's QFLauncher.ini) and the
// CVW WinRE page ([CVWWinRE] of QFWinPE.ini), the one page whose check can
// refuse the sheet's OK.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include "core/BuildLog.h"
#include "process/ProcessState.h"
#include "res/SettingsIds.h"
#include "res/TextIds.h"
#include "ui/settings/SettingsPageKit.h"
#include "ui/settings/SettingsSheet.h"

namespace qf {
namespace {

// Only the display count lives in the Menu section; every other key this page reads or writes is
// in Options.
constexpr const wchar_t* kOptions = L"Options";
constexpr const wchar_t* kMenu = L"Menu";

// Built anew on each call, so reading, writing and the Notepad link address the same file in the
// current configuration folder.
std::wstring LauncherPath() { return FormatText(L"%s\\QFLauncher.ini", ConfigFolder().c_str()); }

// ReadCheckKeys and WriteCheckKeys both walk these tables, so a row binds a box to its key in both
// directions. The order of the rows carries no meaning to the page.
constexpr CheckKey kStartChecks[] = {
    {IDC_QFL_WPEINIT, kOptions, L"RunWpeinit", false},
    {IDC_QFL_NETWORK, kOptions, L"RunNetworkInit", false},
    {IDC_QFL_WIFI, kOptions, L"RunWiFiInit", false},
    {IDC_QFL_FIREWALL, kOptions, L"DisableFirewall", false},
    {IDC_QFL_BACKGROUND, kOptions, L"BackgroundInit", true},
    {IDC_QFL_FIND_BOOT, kOptions, L"FindBootDrive", false},
};
constexpr CheckKey kLogCheck[] = {{IDC_QFL_LOG, kOptions, L"Log", false}};
// Used for writing only. Reading goes through ownOnTop and ShowOnTop instead, because what the box
// shows also depends on the mouse-over box.
constexpr CheckKey kOnTopCheck[] = {{IDC_QFL_ON_TOP, kOptions, L"AlwaysOnTop", true}};
constexpr CheckKey kMouseChecks[] = {
    {IDC_QFL_MOUSE_OVER, kOptions, L"MouseOver", false},
    {IDC_QFL_MOUSE_LEAVE, kOptions, L"MouseLeave", false},
};

// The page's memory between its reads and writes.
struct LauncherPageState {
    // True while ReadLauncher fills the controls, so that the EN_CHANGE caused by setting the
    // display count isn't taken for an edit by the user.
    bool loading = false;
    bool ownOnTop = true;  // the user's tick, kept while mouse-over forces it
    // The raw text last read from or written to the file. No value means the key was absent, which
    // a number alone couldn't tell apart from a stored default.
    std::optional<std::wstring> storedDisplayCount;
    // Set by the first edit of the count after a read; together with the stored text it decides
    // whether the key is written at all.
    bool displayCountChanged = false;
};
// One static state serves every opening of the page and outlives the window, so InitialiseLauncher
// has to reset it before the first read.
LauncherPageState& Launcher() {
    static LauncherPageState state;
    return state;
}

// Derives both the tick and the enabled state from the mouse-over box and the user's own tick. It
// never changes ownOnTop, which is why the user's choice can come back once mouse-over is cleared.
void ShowOnTop(HWND page) {
    AlwaysOnTopShown shown = AlwaysOnTopFor(IsTicked(page, IDC_QFL_MOUSE_OVER), Launcher().ownOnTop);
    SetTicked(page, IDC_QFL_ON_TOP, shown.ticked);
    EnableControl(page, IDC_QFL_ON_TOP, shown.enabled);
}

// Runs at start-up and again after the file was edited in Notepad, so it has to set each control
// from the file and can't rely on what the page showed before.
void ReadLauncher(HWND page) {
    LauncherPageState& state = Launcher();
    state.loading = true;
    SettingsFile file(LauncherPath());
    file.Open(false);
    // The mode is an offset from the WinPE button, so the three radio button ids must be
    // consecutive: entry 1 ticks WinPE + 1, the WinRE button, which WriteLauncher turns back into
    // 1.
    int mode = LauncherModeEntry(ReadRaw(file, kOptions, L"Mode").value_or(L""));
    ::CheckRadioButton(page, IDC_QFL_MODE_WINPE, IDC_QFL_MODE_CVW, IDC_QFL_MODE_WINPE + mode);
    ::SetDlgItemTextW(page, IDC_QFL_PARAMETERS, ReadRaw(file, kOptions, L"CVWModeParameters").value_or(L"").c_str());
    ReadCheckKeys(page, file, kStartChecks);
    SelectCombo(page, IDC_QFL_SEARCH_TIME, NumberShown(ReadRaw(file, kOptions, kMaxSearchTime.key), kMaxSearchTime));
    // One stored number carries both the tick and the kind of update. The kind is selected even
    // when the box is unticked, so ticking it later enables a list that already has a choice.
    UpdateChoice update = UpdateChoiceOf(NumberShown(ReadRaw(file, kOptions, kUpdatePrograms.key), kUpdatePrograms));
    SetTicked(page, IDC_QFL_UPDATE, update.ticked);
    SelectCombo(page, IDC_QFL_UPDATE_KIND, update.entry);
    EnableControl(page, IDC_QFL_UPDATE_KIND, update.ticked);
    // Stays 0 when the key is absent, and AccessibilityOf then works from no bits set.
    int bits = 0;
    if (auto raw = ReadRaw(file, kOptions, L"AccessibilityOpts")) ParseSettingNumber(*raw, bits);
    AccessibilityChoice access = AccessibilityOf(bits);
    SetTicked(page, IDC_QFL_NARRATOR, access.narrator);
    SetTicked(page, IDC_QFL_KEYBOARD, access.keyboard);
    ReadCheckKeys(page, file, kLogCheck);
    // The user's tick and the mouse-over box must both be loaded before ShowOnTop, which combines
    // them; called earlier it would work from the values of the previous read.
    state.ownOnTop = CheckBoxShows(ReadRaw(file, kOptions, L"AlwaysOnTop"), true);
    ReadCheckKeys(page, file, kMouseChecks);
    ShowOnTop(page);
    ::SendDlgItemMessageW(page, IDC_QFL_TRANSPARENCY, TBM_SETPOS, TRUE,
                          NumberShown(ReadRaw(file, kOptions, kClosedTransparency.key), kClosedTransparency));
    SelectCombo(page, IDC_QFL_STYLE, NumberShown(ReadRaw(file, kOptions, kLauncherStyle.key), kLauncherStyle));
    // The raw text is remembered before the spin control gets a number, since NumberShown yields a
    // number even when the file holds no value.
    state.storedDisplayCount = ReadRaw(file, kMenu, kDisplayCount.key);
    state.displayCountChanged = false;
    ::SendDlgItemMessageW(page, IDC_QFL_DISPLAY_SPIN, UDM_SETPOS32, 0,
                          NumberShown(state.storedDisplayCount, kDisplayCount));
    state.loading = false;
}

// Serves both OK or Apply and the link that opens the file in Notepad, so following that link
// stores the page's values at once, whatever the sheet is closed with later.
void WriteLauncher(HWND page) {
    LauncherPageState& state = Launcher();
    SettingsFile file(LauncherPath());
    if (!file.Open(true)) return;
    // Tests the buttons from the last to the first; with neither CVW nor WinRE ticked the result
    // is 0, WinPE.
    int mode = IsTicked(page, IDC_QFL_MODE_CVW) ? 2 : IsTicked(page, IDC_QFL_MODE_WINRE) ? 1 : 0;
    file.Write(kOptions, L"Mode", LauncherModeName(mode));
    file.Write(kOptions, L"CVWModeParameters", ControlText(page, IDC_QFL_PARAMETERS));
    WriteCheckKeys(page, file, kStartChecks);
    // The selection is stored as the seconds without adding the minimum, so the list's first entry
    // has to stand for 0. A negative result means nothing is selected and falls back to the number
    // shown for values outside the range.
    int seconds = ComboSelection(page, IDC_QFL_SEARCH_TIME);
    file.Write(kOptions, kMaxSearchTime.key, std::to_wstring(seconds < 0 ? kMaxSearchTime.shownOutside : seconds));
    UpdateChoice update{IsTicked(page, IDC_QFL_UPDATE), ComboSelection(page, IDC_QFL_UPDATE_KIND)};
    file.Write(kOptions, kUpdatePrograms.key, std::to_wstring(StoredUpdatePrograms(update)));
    file.Write(kOptions, L"AccessibilityOpts",
               StoredAccessibility({IsTicked(page, IDC_QFL_NARRATOR), IsTicked(page, IDC_QFL_KEYBOARD)}));
    WriteCheckKeys(page, file, kLogCheck);
    WriteCheckKeys(page, file, kOnTopCheck);
    WriteCheckKeys(page, file, kMouseChecks);
    int transparency = static_cast<int>(::SendDlgItemMessageW(page, IDC_QFL_TRANSPARENCY, TBM_GETPOS, 0, 0));
    file.Write(kOptions, kClosedTransparency.key, std::to_wstring(transparency));
    int style = ComboSelection(page, IDC_QFL_STYLE);
    file.Write(kOptions, kLauncherStyle.key, std::to_wstring(style < 0 ? 0 : style));
    // The count has its own condition, unlike the keys above, so that a value the user never
    // touched needn't be added to or replaced in the file.
    if (WritesDisplayCount(state.storedDisplayCount, state.displayCountChanged)) {
        // The spin control sets this flag when it can't give a valid position, for example for
        // text that is no number. The stored key then stays as it is.
        BOOL failed = FALSE;
        int count = static_cast<int>(
            ::SendDlgItemMessageW(page, IDC_QFL_DISPLAY_SPIN, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
        if (!failed) {
            // Keeps the memory in step with the file, so a further Apply on the open sheet judges
            // by what was just written.
            state.storedDisplayCount = std::to_wstring(count);
            file.Write(kMenu, kDisplayCount.key, *state.storedDisplayCount);
        }
    }
}

// Lists and ranges come before the first read: a combo box can't select an entry it doesn't have
// yet, and the slider and the spin control limit a position to their current range.
void InitialiseLauncher(HWND page) {
    // Both ends are included, so the list has maximum - minimum + 1 entries.
    for (int seconds = kMaxSearchTime.minimum; seconds <= kMaxSearchTime.maximum; ++seconds) {
        std::wstring text = std::to_wstring(seconds);
        ::SendDlgItemMessageW(page, IDC_QFL_SEARCH_TIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    FillCombo(page, IDC_QFL_UPDATE_KIND, IDS_SET_UPDATE_AUTOMATIC, 2);
    FillCombo(page, IDC_QFL_STYLE, IDS_SET_STYLE_DEFAULT, 2);
    ::SendDlgItemMessageW(page, IDC_QFL_TRANSPARENCY, TBM_SETRANGE, TRUE,
                          MAKELPARAM(kClosedTransparency.minimum, kClosedTransparency.maximum));
    ::SendDlgItemMessageW(page, IDC_QFL_DISPLAY_SPIN, UDM_SETRANGE32, kDisplayCount.minimum, kDisplayCount.maximum);
    // Drops the ticks and the edit flag left by an earlier opening of the sheet.
    Launcher() = LauncherPageState{};
    ReadLauncher(page);
}

}  // namespace

INT_PTR CALLBACK LauncherPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseLauncher(page);
            return TRUE;
        case WM_COMMAND: {
            int control = LOWORD(wParam), code = HIWORD(wParam);
            // The box has already changed when the click arrives. The on-top box is still enabled
            // only if it wasn't forced before, so only then does it hold the user's own tick.
            if (control == IDC_QFL_MOUSE_OVER && code == BN_CLICKED) {
                // Entering the forced state keeps the user's own tick for later.
                if (IsTicked(page, IDC_QFL_MOUSE_OVER) && ::IsWindowEnabled(::GetDlgItem(page, IDC_QFL_ON_TOP)))
                    Launcher().ownOnTop = IsTicked(page, IDC_QFL_ON_TOP);
                // When mouse-over was just cleared, ownOnTop is untouched and this brings it back:
                // a box the user had left unticked shows unticked again.
                ShowOnTop(page);
                return TRUE;
            }
            if (control == IDC_QFL_ON_TOP && code == BN_CLICKED) {
                Launcher().ownOnTop = IsTicked(page, IDC_QFL_ON_TOP);
                return TRUE;
            }
            if (control == IDC_QFL_UPDATE && code == BN_CLICKED) {
                EnableControl(page, IDC_QFL_UPDATE_KIND, IsTicked(page, IDC_QFL_UPDATE));
                return TRUE;
            }
            // Only edits outside ReadLauncher count; without the loading test every opening would
            // mark the count as changed.
            if (control == IDC_QFL_DISPLAY_COUNT && code == EN_CHANGE && !Launcher().loading) {
                Launcher().displayCountChanged = true;
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            if (header.code == PSN_APPLY) {
                WriteLauncher(page);
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::QFLauncher);
                return TRUE;
            }
            // Writing first lets Notepad show what the page shows; reading afterwards takes up the
            // edits, but only those saved by the time EditInNotepad returns.
            if (IsLinkClick(header, IDC_QFL_EDIT_INI)) {
                WriteLauncher(page);
                EditInNotepad(page, LauncherPath(), Text(IDS_SET_EDITING_LAUNCHER));
                ReadLauncher(page);
                return TRUE;
            }
            if (IsLinkClick(header, IDC_QFL_EDIT_AUTORUN)) {
                EditScript(page, ScriptTemplate::Autorun,
                           FormatText(L"%s\\ISO\\QFData\\autorun.cmd", ConfigFolder().c_str()));
                return TRUE;
            }
            if (IsLinkClick(header, IDC_QFL_WARNING)) {
                std::wstring text = Text(IDS_SET_UPDATE_WARNING) + L" " + Text(IDS_SET_UPDATE_WARNING_DETAIL);
                ::MessageBoxW(page, text.c_str(), Text(IDS_SET_UPDATE_WARNING_CAPTION).c_str(),
                              MB_OK | MB_ICONWARNING);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// CVW WinRE ----------------------------------------------------------------

namespace {

// The boxes go to QFWinPE.ini by setting id, not by section and key as on the launcher page.
// Loading and saving share this table.
constexpr CheckSetting kCvwChecks[] = {
    {IDC_CVW_BOOTWIM, SettingId::CvwUseCVWBootWIM},
    {IDC_CVW_DRIVERS, SettingId::CvwAddInstalledDrivers},
    {IDC_CVW_WPEINIT, SettingId::CvwRunWpeinit},
    {IDC_CVW_NETWORK, SettingId::CvwRunNetworkInit},
    {IDC_CVW_INIT_SCRIPT, SettingId::CvwAllowInitScript},
    {IDC_CVW_BUILD_SCRIPT, SettingId::CvwAllowBuildScript},
    {IDC_CVW_NEWER_PROGRAMS, SettingId::CvwRebuildNewerQFVers},
    {IDC_CVW_NEWER_WINRE, SettingId::CvwRebuildNewerWinRE},
    {IDC_CVW_IGNORE_DRIVE_TYPE, SettingId::CvwIgnoreDrvType},
    {IDC_CVW_MATCH_LETTERS, SettingId::CvwMatchDrvLetters},
    {IDC_CVW_BACKUP, SettingId::CvwBackup},
};

// Gathers the tick, the text and whether the folder exists, and leaves the verdict to
// CvwBackupFolderAccepted. An empty text counts as not existing without asking the file system.
bool BackupFolderAccepted(HWND page) {
    std::wstring folder = ControlText(page, IDC_CVW_FOLDER);
    DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
    // The failure value has to be ruled out first: INVALID_FILE_ATTRIBUTES is 0xFFFFFFFF, so its
    // directory bit is set too and a missing path would pass for a folder.
    bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return CvwBackupFolderAccepted(IsTicked(page, IDC_CVW_BACKUP), folder, exists);
}

// A refused OK also drops the settings-file edit it may have carried, so
// that a later Cancel opens no Notepad.
void RefuseBackupFolder(HWND page) {
    SettingsSheetState& sheet = SettingsSheet();
    sheet.editSettingsFile = false;
    sheet.reopen = false;
    ::MessageBoxW(page, Text(IDS_SET_ERR_BACKUP_FOLDER).c_str(), Text(IDS_SET_ERR_BACKUP_CAPTION).c_str(),
                  MB_OK | MB_ICONERROR);
}

}  // namespace

INT_PTR CALLBACK CvwPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SettingsFile file(Process().paths.settingsPath);
            OpenSettingsForRead(file);
            ReadChecks(page, file, kCvwChecks);
            ::SetDlgItemTextW(page, IDC_CVW_FOLDER, ReadSetting(file, SettingId::CvwBackupFolder).text.c_str());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_CVW_BROWSE && HIWORD(wParam) == BN_CLICKED) {
                std::wstring folder = BrowseForFolder(kFolderCvwBackup, page, ControlText(page, IDC_CVW_FOLDER));
                // An empty result, as when nothing was chosen, keeps the folder already entered.
                if (!folder.empty()) ::SetDlgItemTextW(page, IDC_CVW_FOLDER, folder.c_str());
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            // Checked on leaving the page, which also comes before any page
            // applies, so that a refused OK leaves the file untouched.
            if (header.code == PSN_KILLACTIVE) {
                // For this notification FALSE lets the page lose the focus and TRUE keeps it
                // active, so the user stays with the folder that was refused.
                if (BackupFolderAccepted(page)) return NotifyResult(page, FALSE);
                RefuseBackupFolder(page);
                return NotifyResult(page, TRUE);
            }
            if (header.code == PSN_APPLY) {
                // Tested again because the folder can disappear between leaving the page and
                // applying it. The test precedes the opening for writing, and PSNRET_INVALID keeps
                // the sheet open.
                if (!BackupFolderAccepted(page)) {
                    RefuseBackupFolder(page);
                    return NotifyResult(page, PSNRET_INVALID);
                }
                SettingsFile file(Process().paths.settingsPath);
                if (OpenSettingsForWrite(file)) {
                    WriteChecks(page, file, kCvwChecks);
                    // The folder is stored whether or not the backup box is ticked, so unticking
                    // it doesn't lose the path.
                    WriteSetting(file, SettingId::CvwBackupFolder, ControlText(page, IDC_CVW_FOLDER));
                }
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::CvwWinRE);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

}  // namespace qf
