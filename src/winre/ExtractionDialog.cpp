/*
 * Runs the modal extraction dialog as a round trip between its controls and a background worker. A
 * button changes the shared DialogData, starts or stops the worker, and ShowView repaints the
 * controls from the view. The worker's notes and requests come back as window messages; ApplyNote
 * or ApplyRequest updates the view and returns a ViewEffect naming the work left to do. The worker
 * gets the job by pointer, so Browse stops it before changing the job and Extract refuses to start
 * while it runs.
 */
#include "winre/ExtractionDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "core/ResourceText.h"
#include "core/WorkerSlots.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "winre/ExtractionWorker.h"

namespace qf {
namespace {

constexpr UINT kSetBarState = WM_USER + 16;  // PBM_SETSTATE
constexpr int kDetailLinesShown = 5;

struct DialogData {
    ExtractionView view;
    ExtractionJob job;
    ExtractionTexts texts;
    BrowseForSource browse = nullptr;
};

// One instance serves the whole process and outlives the dialog, so values from an earlier dialog
// stay here until InitialiseExtraction resets them.
DialogData& Data() {
    static DialogData data;
    return data;
}

BackgroundWorker& Worker() { return Workers().extraction; }

void Enable(HWND dialog, int id, bool enabled) { ::EnableWindow(::GetDlgItem(dialog, id), enabled ? TRUE : FALSE); }

void ShowView(HWND dialog) {
    const ExtractionView& v = Data().view;
    ::SetDlgItemTextW(dialog, IDC_EXT_STATUS, v.status.c_str());
    // The range goes out before the position, because the bar clamps a position to the range it
    // has at that moment.
    HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, v.barRange);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(v.barPosition), 0);
    ::SendMessageW(bar, kSetBarState, static_cast<WPARAM>(v.barState), 0);
    Enable(dialog, IDC_EXT_BROWSE, v.browseEnabled);
    Enable(dialog, IDC_EXT_PATH, v.pathEnabled);
    Enable(dialog, IDC_EXT_INDEX, v.comboEnabled);
    Enable(dialog, IDOK, v.extractEnabled);
    ::ShowWindow(::GetDlgItem(dialog, IDOK), v.extractVisible ? SW_SHOW : SW_HIDE);
    Enable(dialog, IDC_EXT_DETAILS, v.detailsEnabled);
    Enable(dialog, IDCANCEL, v.closeEnabled);
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(v.closeReadsCancel ? IDS_EXT_CANCEL : IDS_EXT_CLOSE).c_str());
}

void ShowDetails(HWND dialog) {
    HWND edit = ::GetDlgItem(dialog, IDC_EXT_DETAILS);
    ::SetWindowTextW(edit, Data().view.details.c_str());
    int lines = static_cast<int>(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    // The text ends in CR LF, so the last line counted is empty.
    int filled = lines - 1;
    if (filled > kDetailLinesShown) {
        int first = static_cast<int>(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        ::SendMessageW(edit, EM_LINESCROLL, 0, filled - kDetailLinesShown - first);
    }
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    if (!::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
}

void FillCombo(HWND dialog) {
    HWND combo = ::GetDlgItem(dialog, IDC_EXT_INDEX);
    const IndexTable& table = Data().job.table;
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The automatic choice goes in first, so entry k of the table stands at combo position k + 1
    // as long as the combo does not sort.
    std::vector<std::wstring> entries{Text(IDS_EXT_AUTO_SELECT)};
    const std::wstring format = Text(IDS_EXT_FMT_COMBO);
    for (const IndexEntry& entry : table.entries)
        entries.push_back(ComboText(format, entry, entry.index == table.autoIndex));
    HDC dc = ::GetDC(combo);
    // A fresh device context carries the system font, so the combo's own font is selected before
    // measuring. The old one is kept because it must be back in place before the release.
    HGDIOBJ old = dc ? ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(combo, WM_GETFONT, 0, 0)))
                     : nullptr;
    int widest = 0;
    for (const std::wstring& entry : entries) {
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        if (dc) widest = std::max(widest, TextWidth(dc, entry));
    }
    int letter = dc ? TextWidth(dc, L"W") : 0;
    if (letter <= 0) letter = 10;
    if (dc) {
        ::SelectObject(dc, old);
        ::ReleaseDC(combo, dc);
    }
    RECT rect{};
    ::GetWindowRect(combo, &rect);
    // Room for the widest text, a scroll bar and one letter of margin, but never narrower than the
    // combo: 300 + 17 + 11 gives 328 for a combo 200 wide.
    int width = std::max<int>(widest + ::GetSystemMetrics(SM_CXVSCROLL) + letter, rect.right - rect.left);
    ::SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    Data().view.comboEnabled = true;
    Data().view.extractEnabled = !table.entries.empty();
}

// The focus leaves a button that goes grey or hidden, or the keys go nowhere.
void FocusOn(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, id)), TRUE);
}

// Window and job are set before Start, since the worker may run at once. The job pointer stays
// valid because DialogData is static.
void StartWorker(HWND dialog) {
    BackgroundWorker& worker = Worker();
    worker.Bind(dialog);
    worker.SetParameter(&Data().job);
    worker.Start(ExtractionWorker);
}

void Browse(HWND dialog) {
    DialogData& d = Data();
    std::wstring path;
    // A dismissed file dialog or an empty path leaves the current table, view and worker as they
    // are.
    if (d.browse == nullptr || !d.browse(dialog, path) || path.empty()) return;
    // Must come before the job is cleared: a worker still reading the old source holds a pointer
    // to these very fields.
    Worker().Stop();
    d.job.table = IndexTable{};
    d.job.source = path;
    d.job.phase = 0;
    d.job.chosenPosition = 0;
    d.job.extractedPath.clear();
    BeginIndexRead(d.view);
    ::SetDlgItemTextW(dialog, IDC_EXT_PATH, path.c_str());
    ::SendDlgItemMessageW(dialog, IDC_EXT_INDEX, CB_RESETCONTENT, 0, 0);
    // BeginIndexRead has emptied the details, so this clears the edit box too; ShowView does not
    // touch its text.
    ShowDetails(dialog);
    ShowView(dialog);
    FocusOn(dialog, IDCANCEL);
    StartWorker(dialog);
}

void Extract(HWND dialog) {
    if (Worker().IsRunning()) return;
    DialogData& d = Data();
    BeginExtraction(d.view);
    LRESULT position = ::SendDlgItemMessageW(dialog, IDC_EXT_INDEX, CB_GETCURSEL, 0, 0);
    // With nothing selected the job falls back to position 0, the automatic choice.
    d.job.chosenPosition = position == CB_ERR ? 0 : static_cast<int>(position);
    d.job.phase = 1;
    ShowView(dialog);
    FocusOn(dialog, IDCANCEL);
    StartWorker(dialog);
}

// One button with two meanings: without a running worker it closes the dialog, otherwise it asks
// whether to cancel and leaves the dialog open until the worker has ended.
void CloseOrCancel(HWND dialog) {
    DialogData& d = Data();
    if (!Worker().IsRunning()) {
        Worker().Stop();
        ::EndDialog(dialog, IDCANCEL);
        return;
    }
    if (!d.view.closeEnabled || d.view.cancelQuestionOpen) return;
    // The message box pumps messages, so notes and requests still arrive while it is open. This
    // flag makes ApplyRequest hold back the checkpoint's reply until the user has decided.
    BeginCancelQuestion(d.view);
    bool yes = ::MessageBoxW(dialog, Text(IDS_EXT_ASK_CANCEL).c_str(), Text(IDS_EXT_CAPTION_CONFIRM).c_str(),
                             MB_YESNO | MB_ICONQUESTION) == IDYES;
    WorkerState& state = Worker().State();
    // The flag is raised before any answer, so a worker released from its checkpoint already finds
    // it set.
    if (yes) state.RequestCancel();
    // The reply cell is read only after the box has closed, to catch a checkpoint reached
    // meanwhile. That worker is still waiting and gets its answer here.
    ViewEffect effect = EndCancelQuestion(d.view, yes, state.reply.load(), d.texts);
    if (effect.reply != 0) state.Answer(effect.reply);
    ShowView(dialog);
}

void OnNote(HWND dialog, WPARAM wParam) {
    std::unique_ptr<ProgressNote> note = TakeNote(wParam);
    if (!note) return;
    DialogData& d = Data();
    ViewEffect effect = ApplyNote(d.view, note->kind, note->code, note->text, note->position, note->range, d.texts);
    // Joined first, because FillCombo reads the table that the worker was given to fill.
    if (effect.joinWorker) Worker().Stop();
    if (effect.fillCombo) FillCombo(dialog);
    if (effect.detailsChanged) ShowDetails(dialog);
    ShowView(dialog);
    // Focus moves after ShowView, since a disabled control cannot take it. An empty table leaves
    // Extract disabled, so Browse gets the focus instead.
    if (effect.fillCombo) FocusOn(dialog, d.view.extractEnabled ? IDOK : IDC_EXT_BROWSE);
    else if (note->kind == kNoteFinished) FocusOn(dialog, d.view.browseEnabled ? IDC_EXT_BROWSE : IDCANCEL);
}

void OnRequest(HWND dialog, WPARAM wParam) {
    std::unique_ptr<ReplyRequest> request = TakeRequest(wParam);
    if (!request) return;
    DialogData& d = Data();
    ViewEffect effect = ApplyRequest(d.view, request->kind, d.texts);
    WorkerState& state = Worker().State();
    // A zero reply means the cancel question is open; CloseOrCancel then answers this request.
    if (effect.reply != 0) state.Answer(effect.reply);
    if (effect.showRetryCancel) {
        int button = ::MessageBoxW(dialog, request->text.c_str(), request->detail.c_str(),
                                   MB_RETRYCANCEL | MB_ICONEXCLAMATION);
        state.Answer(button == IDRETRY ? IDRETRY : IDCANCEL);
    }
    ShowView(dialog);
}

void InitialiseExtraction(HWND dialog) {
    DialogData& d = Data();
    // ShowWinREExtraction stores the callback before the dialog exists, so it has to be carried
    // over the reset.
    BrowseForSource browse = d.browse;
    d = DialogData{};
    d.browse = browse;
    d.texts.canceledWait = Text(IDS_EXT_CANCELED_WAIT);
    d.texts.waiting = Text(IDS_EXT_WAITING);
    d.job.programFolder = Process().paths.programFolder;
    d.job.workFolder = ExtractionWorkFolder(General().tempPath, d.job.programFolder);
    ::SendDlgItemMessageW(dialog, IDC_EXT_PATH, EM_SETREADONLY, TRUE, 0);
    ShowView(dialog);
}

INT_PTR CALLBACK ExtractionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseExtraction(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_EXT_BROWSE: Browse(dialog); return TRUE;
                case IDOK: Extract(dialog); return TRUE;
                case IDCANCEL: CloseOrCancel(dialog); return TRUE;
                default: return FALSE;
            }
        case kNoteMessage:
            OnNote(dialog, wParam);
            return TRUE;
        case kQuestionMessage:
            OnRequest(dialog, wParam);
            return TRUE;
        case WM_DESTROY:
            // The worker is stopped while the window is still bound, and only then is the window
            // taken away from it.
            Worker().StopBeforeClose();
            Worker().Bind(nullptr);
            Process().exitCode = 0;
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR ShowWinREExtraction(HMODULE module, HWND owner, BrowseForSource browse) {
    Data().browse = browse;
    return ::DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_EXTRACT_WINRE), owner, ExtractionDialogProc, 0);
}

}  // namespace qf
