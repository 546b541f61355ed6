/*
 * Runs the modal search window. The search and the copy work on two background workers that reach
 * the window only through posted messages, so the list and the records are changed on the window's
 * thread alone. Each found record gets a row and is appended to the shared records, and a row
 * number then serves as the index of its record. Using a WIM checks it and adopts it at once if it
 * lies in the backup folder; otherwise it is copied first and adopted when the copy's finished
 * note arrives. ApplyView works out the controls' state afresh and has to follow each change of
 * worker, copy or selection.
 */
#include "winre/WinRESearchDialog.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/WorkerSlots.h"
#include "process/ProcessState.h"
#include "process/SettingsSchema.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "winre/Suitability.h"
#include "winre/WimDetailsDialog.h"
#include "winre/WinRESearch.h"
#include "winre/WinRESearchRules.h"

namespace qf {
namespace {

// The dialog's own state; one search dialog is open at a time.
struct SearchDialog {
    HWND window = nullptr;
    // The view goes by this flag, not by the copy worker. It is set before the worker starts and
    // cleared by its finished note, by a failed start or by a cancel on closing.
    bool copying = false;
    bool adoptCopy = false;  // the running copy was asked for by "Use WIM"
};
SearchDialog& Dialog() {
    static SearchDialog dialog;
    return dialog;
}

// Finds the module to load a dialog or menu from: the text module when it holds that resource,
// otherwise the program itself.
HMODULE ModuleOf(const wchar_t* type, int id) {
    HMODULE text = ResourceText::TextModule();
    if (text && ::FindResourceW(text, MAKEINTRESOURCEW(id), type)) return text;
    return ResourceText::ProgramModule();
}

HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
HWND List(HWND dialog) { return Item(dialog, IDC_WRS_LIST); }

void SetText(HWND dialog, int id, unsigned text) { ::SetDlgItemTextW(dialog, id, Text(text).c_str()); }
void SetNumber(HWND dialog, int id, int value) { ::SetDlgItemTextW(dialog, id, std::to_wstring(value).c_str()); }
bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Gives -1 when no row is selected, so callers test for a negative value before using it as an
// index.
int SelectedRow(HWND dialog) {
    return static_cast<int>(::SendMessageW(List(dialog), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SetCell(HWND list, int row, int column, const std::wstring& value) {
    // The list view's item structure wants a writable pointer, hence the local copy.
    std::wstring text = value;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Adds the row after the last one and returns its index, or a negative value if the insert fails.
// The other columns can be set only once the row exists.
int AppendRow(HWND list, const WimDetails& record) {
    SearchRow row = SearchRowOf(record, Text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = row.file.data();
    int at = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) return at;
    SetCell(list, at, 1, row.type);
    SetCell(list, at, 2, row.version);
    SetCell(list, at, 3, row.location);
    return at;
}

// Gathers the three facts the window's state depends on, lets SearchDialogViewOf decide, and
// applies the result. It keeps no state of its own, so calling it once too often does no harm.
void ApplyView(HWND dialog) {
    SearchDialog& d = Dialog();
    SearchDialogState state{Workers().search.IsRunning(), d.copying, SelectedRow(dialog) >= 0};
    SearchDialogView view = SearchDialogViewOf(state);
    SetText(dialog, IDCANCEL, view.closeText);
    ::ShowWindow(Item(dialog, IDC_WRS_COPYING), view.copyShown ? SW_SHOW : SW_HIDE);
    ::ShowWindow(Item(dialog, IDC_WRS_COPY_PROGRESS), view.copyShown ? SW_SHOW : SW_HIDE);
    ::EnableWindow(Item(dialog, IDC_WRS_SEARCH), view.searchEnabled);
    ::EnableWindow(List(dialog), view.listEnabled);
    for (int id : {IDC_WRS_LIMIT, IDC_WRS_DETAILS, IDC_WRS_ALTERNATES, IDC_WRS_NETWORK})
        ::EnableWindow(Item(dialog, id), view.optionsEnabled);
    ::EnableWindow(Item(dialog, IDOK), view.useEnabled);
}

// The check boxes into the flags that the search reads.
void CopyOptions(HWND dialog) {
    // The depth value has no control in this window, so limitValue keeps what the settings gave.
    SearchOptions& options = WinRESearchOptions();
    options.limitDepth = Checked(dialog, IDC_WRS_LIMIT);
    options.loadDetails = Checked(dialog, IDC_WRS_DETAILS);
    options.alternates = Checked(dialog, IDC_WRS_ALTERNATES);
    options.networkDrives = Checked(dialog, IDC_WRS_NETWORK);
}

void InitialiseSearch(HWND dialog) {
    // Clears what an earlier opening left behind, since the state and the records outlive the
    // window.
    Dialog() = SearchDialog{dialog};
    WinRESearchRecords().clear();
    SetText(dialog, IDC_WRS_INSTRUCTION, IDS_WRS_INSTRUCTION);
    SettingsFile file(Process().paths.settingsPath);
    file.Open(false);
    // The settings fill the shared options and the check boxes are then set from them. CopyOptions
    // goes the other way at a search start and on closing.
    SearchOptions& options = WinRESearchOptions();
    options.limitDepth = ReadSetting(file, SettingId::WinRESearchLimit).number != 0;
    options.limitValue = ReadSetting(file, SettingId::WinRESearchLimitVal).number;
    options.loadDetails = ReadSetting(file, SettingId::WinRESearchDetails).number != 0;
    options.alternates = ReadSetting(file, SettingId::WinRESearchAlternates).number != 0;
    options.networkDrives = ReadSetting(file, SettingId::WinRESearchNetDrvs).number != 0;
    ::CheckDlgButton(dialog, IDC_WRS_LIMIT, options.limitDepth ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_WRS_DETAILS, options.loadDetails ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_WRS_ALTERNATES, options.alternates ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_WRS_NETWORK, options.networkDrives ? BST_CHECKED : BST_UNCHECKED);
    SetText(dialog, IDC_WRS_SEARCH, IDS_WRS_SEARCH);

    HWND list = List(dialog);
    const LPARAM style = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(style), style);
    RECT rect{};
    ::GetWindowRect(list, &rect);
    // The rectangle is in screen coordinates, so only the difference of its edges is used as the
    // width.
    SearchColumns widths = SearchColumnWidths(rect.right - rect.left, ::GetSystemMetrics(SM_CXVSCROLL));
    AddListColumn(list, 0, IDS_WRS_COLUMN_FILE, widths.file);
    AddListColumn(list, 1, IDS_WRS_COLUMN_TYPE, widths.type);
    AddListColumn(list, 2, IDS_WRS_COLUMN_VERSION, widths.version);
    AddListColumn(list, 3, IDS_WRS_COLUMN_LOCATION, widths.location);
    ApplyView(dialog);
}

// The style has to be set before the animation is started and is taken off after it is stopped.
// Switching off leaves the bar at 10 of 10, so it looks full and not empty when a search has
// ended.
void Marquee(HWND dialog, bool on) {
    HWND bar = Item(dialog, IDC_WRS_PROGRESS);
    LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
    if (on) {
        ::SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
        ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
    } else {
        ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
        ::SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        ::SendMessageW(bar, PBM_SETRANGE32, 0, 10);
        ::SendMessageW(bar, PBM_SETPOS, 10, 0);
    }
}

// Only the button changes here. A cancelled search still posts its done message, and OnSearchDone
// then stops the marquee and refreshes the controls.
void StopSearch(HWND dialog) {
    BuildLog::LogText(IDS_WRS_STOPPED);
    SetText(dialog, IDC_WRS_SEARCH, IDS_WRS_SEARCH);
    Workers().search.Stop();
}

void StartSearch(HWND dialog) {
    BuildLog::LogText(IDS_WRS_SEARCHING);
    SetText(dialog, IDC_WRS_SEARCH, IDS_WRS_STOP);
    Marquee(dialog, true);
    // Must come before the start, because the worker copies the options as its first step.
    CopyOptions(dialog);
    // Records and rows are emptied together, as one is indexed by the other. The counters are
    // reset before the worker can begin to add to them.
    WinRESearchRecords().clear();
    ::SendMessageW(List(dialog), LVM_DELETEALLITEMS, 0, 0);
    WinRESearchCounters().Reset();
    for (int id : {IDC_WRS_VOLUMES, IDC_WRS_FOLDERS, IDC_WRS_FOUND}) SetNumber(dialog, id, 0);
    BackgroundWorker& search = Workers().search;
    // The worker posts its finds to the bound window, so the binding comes before the start.
    search.Bind(dialog);
    // A search that could not start sends no done message, so the button and the bar are set back
    // here.
    if (!search.Start(WinRESearchWorker)) {
        SetText(dialog, IDC_WRS_SEARCH, IDS_WRS_SEARCH);
        Marquee(dialog, false);
    }
    ApplyView(dialog);
}

// A record read on demand keeps its place in the list.
void LoadDetailsIfNeeded(HWND dialog, size_t index) {
    WimDetails& record = WinRESearchRecords()[index];
    // Records that were read during the search, or by an earlier call, are left alone, so repeated
    // calls cost nothing.
    if (record.fullPath.empty() || !record.notYetRead) return;
    const int row = record.rowIndex;
    // A copy of the path, because ReadWimDetails fills the very record that holds it.
    const std::wstring path = record.fullPath;
    ReadWimDetails(kWimDetailsWinRESearch, record, false, true, path);
    record.rowIndex = row;
    SearchRow texts = SearchRowOf(record, Text);
    // Only type and version are refreshed; the file name and location were known from the search.
    SetCell(List(dialog), row, 1, texts.type);
    SetCell(List(dialog), row, 2, texts.version);
}

// Makes the WIM the program's source by saving the two settings; the dialog itself keeps no trace
// of the choice.
void Adopt(const std::wstring& path) {
    SettingsFile file(Process().paths.settingsPath);
    file.Open(true);
    WriteSetting(file, SettingId::WinRESource, L"1");
    WriteSetting(file, SettingId::PathWinRESourceWIM, path);
}

void Box(HWND dialog, unsigned text, unsigned caption, UINT icon) {
    ::MessageBoxW(dialog, Text(text).c_str(), Text(caption).c_str(), MB_OK | icon);
}

// Starts the copy of one record. With adopt set, the choice is remembered in the dialog's state,
// because the settings are written only when the finished note comes in.
void StartCopy(HWND dialog, size_t index, bool adopt) {
    SearchDialog& d = Dialog();
    d.copying = true;
    d.adoptCopy = adopt;
    // One bar serves both the copy and the compare, so it runs to 200. CopyBarPosition turns a
    // note's code and position into a place on it.
    HWND bar = Item(dialog, IDC_WRS_COPY_PROGRESS);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 200);
    ::SendMessageW(bar, PBM_SETPOS, 0, 0);
    ApplyView(dialog);
    BackgroundWorker& copy = Workers().copy;
    copy.Bind(dialog);
    auto request = std::make_unique<CopyRequest>();
    // The request gets its own copy of the record, so the list may change while the copy runs.
    request->details = WinRESearchRecords()[index];
    request->programFolder = Process().paths.programFolder;
    copy.SetParameter(request.get());
    if (copy.Start(WimCopyWorker)) {
        // The started worker owns the request now. Releasing only forgets the pointer, so it does
        // not matter if the worker has already freed it.
        request.release();
    } else {
        // The worker never ran, so the request is freed here and the parameter must not keep
        // pointing at it.
        copy.SetParameter(nullptr);
        d.copying = false;
        ApplyView(dialog);
    }
}

void UseWim(HWND dialog) {
    Workers().search.Stop();
    int row = SelectedRow(dialog);
    std::vector<WimDetails>& records = WinRESearchRecords();
    // A row without a matching record is treated like no selection, which keeps the index within
    // the records.
    if (row < 0 || static_cast<size_t>(row) >= records.size()) {
        Box(dialog, IDS_WRS_ERR_NO_SELECTION, IDS_WRS_CAPTION_ERROR, MB_ICONERROR);
        return;
    }
    ::SendMessageW(List(dialog), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    // Must precede the check and the copy: after a search without details the record holds only
    // name and path, while the check judges the image and the copy writes its details to a text
    // file.
    LoadDetailsIfNeeded(dialog, static_cast<size_t>(row));
    if (!CheckSelectedWim(dialog, records[row], nullptr)) return;
    // A WIM already in the backup folder needs no second copy and is adopted directly below. Any
    // other is copied first, and the path adopted later is that of the copy.
    if (!InBackupFolder(records[row].fullPath, Process().paths.programFolder)) {
        StartCopy(dialog, static_cast<size_t>(row), true);
        return;
    }
    Adopt(records[row].fullPath);
    Box(dialog, IDS_WRS_ADOPTED, IDS_WRS_CAPTION_SEARCH, MB_ICONINFORMATION);
}

void ShowRowMenu(HWND dialog, POINT at, bool fromKeyboard) {
    int row = SelectedRow(dialog);
    // The vector is held by reference and its elements are looked up by index each time, because a
    // record that arrives while the menu is open can move them in memory.
    std::vector<WimDetails>& records = WinRESearchRecords();
    if (row < 0 || static_cast<size_t>(row) >= records.size()) return;
    HWND list = List(dialog);
    if (fromKeyboard) {
        RECT rect{};
        // For LVM_GETITEMRECT the left field is also an input that says which part of the row is
        // wanted. The menu then opens at the row's lower left corner, converted to the screen
        // coordinates that TrackPopupMenu expects.
        rect.left = LVIR_BOUNDS;
        ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        at = {rect.left, rect.bottom};
        ::ClientToScreen(list, &at);
    }
    HMENU menu = ::LoadMenuW(ModuleOf(RT_MENU, IDM_WINRE_SEARCH_ROW), MAKEINTRESOURCEW(IDM_WINRE_SEARCH_ROW));
    if (!menu) return;
    // A loaded menu is a menu bar, and only its submenu can be shown as a popup. Destroying the
    // bar destroys the popup with it.
    HMENU popup = ::GetSubMenu(menu, 0);
    // Taken before the menu opens. The same answer greys the entries and is asked again when a
    // command comes back.
    SearchMenuState state = SearchMenuOf(Workers().search.IsRunning(), Workers().copy.IsRunning(),
                                         records[row].fullPath, Process().paths.programFolder);
    ::EnableMenuItem(popup, IDM_WRS_USE, MF_BYCOMMAND | (state.useGreyed ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(popup, IDM_WRS_COPY, MF_BYCOMMAND | (state.copyGreyed ? MF_GRAYED : MF_ENABLED));
    // The choice is returned directly and not sent as WM_COMMAND; 0 means the menu was closed
    // without one. The window goes on handling messages meanwhile.
    UINT command = static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr));
    ::DestroyMenu(menu);
    if (command == 0) return;
    // The row may have gone while the menu was open (a search finished or restarted).
    if (static_cast<size_t>(row) >= records.size()) return;
    switch (command) {
        case IDM_WRS_SHOW_DETAILS: {
            LoadDetailsIfNeeded(dialog, static_cast<size_t>(row));
            // The details dialog takes its input from this shared state, which must therefore be
            // filled before it is shown.
            WimDetailsDialogInputs& inputs = WimDetailsDialogState();
            inputs.mode = kWimDetailsWinRESearch;
            inputs.rowIndex = row;
            ShowWimDetailsDialog(ModuleOf(RT_DIALOG, IDD_WIM_DETAILS), dialog);
            break;
        }
        case IDM_WRS_USE:
            if (!state.useGreyed) UseWim(dialog);
            break;
        case IDM_WRS_COPY:
            if (!state.copyGreyed) {
                // Loaded first, so that the text file written beside the copy has the details. The
                // final false makes it a plain copy that changes no settings.
                LoadDetailsIfNeeded(dialog, static_cast<size_t>(row));
                StartCopy(dialog, static_cast<size_t>(row), false);
            }
            break;
        default: break;
    }
}

// Takes over one record from the search. The row is added before the record is moved into the
// list, so that the stored record already knows its row.
void OnFound(HWND dialog, std::unique_ptr<WimDetails> record) {
    // The found count is raised here and not by the worker, so it counts the records that reached
    // the window.
    SetNumber(dialog, IDC_WRS_FOUND, ++WinRESearchCounters().found);
    record->rowIndex = AppendRow(List(dialog), *record);
    if (!WinRESearchOptions().loadDetails) BuildLog::LogLine(record->fullPath);
    WinRESearchRecords().push_back(std::move(*record));
}

void OnSearchDone(HWND dialog) {
    // The worker posts its done message as its last act and may not have ended yet. It is stopped
    // first so that ApplyView below does not still see a running search.
    Workers().search.Stop();
    BuildLog::LogText(IDS_WRS_FINISHED);
    SetText(dialog, IDC_WRS_SEARCH, IDS_WRS_SEARCH);
    Marquee(dialog, false);
    SearchCounters& counters = WinRESearchCounters();
    // Progress notes come only about every half second, so the labels may lag behind; this shows
    // the final counts.
    SetNumber(dialog, IDC_WRS_VOLUMES, counters.volumes);
    SetNumber(dialog, IDC_WRS_FOLDERS, counters.folders);
    SetNumber(dialog, IDC_WRS_FOUND, counters.found);
    ApplyView(dialog);
}

void OnNote(HWND dialog, std::unique_ptr<ProgressNote> note) {
    if (note->kind == kNoteProgress) {
        // Code 0 marks the search's notes, whose two numbers are the volume and folder counts.
        // Other codes come from the copy and move its bar.
        if (note->code == 0) {
            SetNumber(dialog, IDC_WRS_VOLUMES, note->position);
            SetNumber(dialog, IDC_WRS_FOLDERS, note->range);
        } else {
            ::SendDlgItemMessageW(dialog, IDC_WRS_COPY_PROGRESS, PBM_SETPOS,
                                  static_cast<WPARAM>(CopyBarPosition(note->code, note->position)), 0);
        }
        return;
    }
    // The copy worker ends with code 1 or 2, so a finished note with a lower code is not its
    // result and is ignored.
    if (note->kind != kNoteFinished || note->code <= 0) return;
    Workers().copy.Stop();
    SearchDialog& d = Dialog();
    CopyOutcome outcome = CopyOutcomeOf(note->code, note->text, d.adoptCopy, Text);
    d.copying = false;
    // The controls are refreshed before the message box, which would otherwise hold the window in
    // its copying state until it is answered.
    ApplyView(dialog);
    // The detail field holds the destination, so the settings name the copy in the backup folder
    // and not the WIM that was found.
    if (outcome.adopt) Adopt(note->detail);
    if (outcome.message) Box(dialog, outcome.message, outcome.caption, MB_ICONINFORMATION);
}

void OnClose(HWND dialog) {
    // While a copy runs, closing only cancels it and the window stays open. A second press then
    // closes it.
    if (Workers().copy.IsRunning()) {
        BuildLog::LogText(IDS_WRS_COPY_CANCELED_LOG);
        Workers().copy.Stop();
        Dialog().copying = false;
        ApplyView(dialog);
        return;
    }
    if (Workers().search.IsRunning()) StopSearch(dialog);
    // The boxes are read once more, as they may have changed since the last search. The depth
    // value is not written back, since it cannot be changed here.
    CopyOptions(dialog);
    const SearchOptions& options = WinRESearchOptions();
    SettingsFile file(Process().paths.settingsPath);
    file.Open(true);
    WriteSetting(file, SettingId::WinRESearchLimit, options.limitDepth ? L"1" : L"0");
    WriteSetting(file, SettingId::WinRESearchDetails, options.loadDetails ? L"1" : L"0");
    WriteSetting(file, SettingId::WinRESearchAlternates, options.alternates ? L"1" : L"0");
    WriteSetting(file, SettingId::WinRESearchNetDrvs, options.networkDrives ? L"1" : L"0");
    ::EndDialog(dialog, IDCANCEL);
}

}  // namespace

// Routes the window's messages on its own thread, both the user's input and what the two workers
// post.
INT_PTR CALLBACK WinRESearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseSearch(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_WRS_SEARCH:
                    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
                    // One button both starts and stops, depending on whether the search worker is
                    // running.
                    if (Workers().search.IsRunning())
                        StopSearch(dialog);
                    else
                        StartSearch(dialog);
                    return TRUE;
                case IDOK: UseWim(dialog); return TRUE;
                // Esc and the title bar's close box arrive here too, so each way of closing passes
                // through OnClose.
                case IDCANCEL: OnClose(dialog); return TRUE;
                default: return FALSE;
            }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // A changed item covers selection by keyboard as well as by mouse. A click on empty
            // space can leave nothing selected, so it also refreshes the buttons.
            if (header->idFrom == IDC_WRS_LIST && (header->code == LVN_ITEMCHANGED || header->code == NM_CLICK))
                ApplyView(dialog);
            return FALSE;
        }
        case WM_CONTEXTMENU: {
            if (reinterpret_cast<HWND>(wParam) != List(dialog)) return FALSE;
            // From the keyboard both coordinates are -1; the menu then goes to the row.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The coordinates were cast to short to keep their sign, since they are negative on a
            // monitor to the left of the main one.
            ShowRowMenu(dialog, at, at.x == -1 && at.y == -1);
            return TRUE;
        }
        case kFoundWimMessage:
            // The pointer is wrapped at once, so the record is freed on whatever way the handler
            // ends.
            OnFound(dialog, std::unique_ptr<WimDetails>(reinterpret_cast<WimDetails*>(wParam)));
            return TRUE;
        case kSearchDoneMessage:
            OnSearchDone(dialog);
            return TRUE;
        case kNoteMessage:
            OnNote(dialog, TakeNote(wParam));
            return TRUE;
        case WM_DESTROY:
            // Both workers end before the window goes; what they left queued is freed.
            Workers().search.StopBeforeClose();
            Workers().copy.StopBeforeClose();
            // This has to follow both stops, as a worker still running could post another record
            // after the queue was emptied.
            DiscardQueuedRecords(dialog);
            WinRESearchRecords().clear();
            Dialog() = SearchDialog{};
            return FALSE;
        default:
            return FALSE;
    }
}

// Modal: it returns only when the window has closed, by which time its workers have been stopped
// and the records cleared.
void ShowWinRESearch(HWND owner) {
    ::DialogBoxParamW(ModuleOf(RT_DIALOG, IDD_WINRE_SEARCH), MAKEINTRESOURCEW(IDD_WINRE_SEARCH), owner,
                      WinRESearchDialogProc, 0);
}

}  // namespace qf
