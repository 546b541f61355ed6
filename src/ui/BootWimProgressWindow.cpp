/*
 * Runs the boot operation behind a modeless window with its own message loop and passes on the
 * exit code. Creating the dialog also binds and starts the worker, whose notes and questions then
 * arrive as messages for OnNote and OnQuestion. Answers go back through the worker's reply value,
 * which OnCancel also reads to tell which question is open. However the window ends, WM_DESTROY
 * stops and unbinds the worker and posts the quit message that ends the loop.
 */
#include "ui/BootWimProgressWindow.h"

#include <windows.h>
#include <commctrl.h>

#include "bootwim/BootWimOperation.h"
#include "bootwim/BootWimRequest.h"
#include "core/ResourceText.h"
#include "core/WorkerSlots.h"
#include "process/CommandLine.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/SmallDialogs.h"
#include "ui/WindowCentring.h"

namespace qf {
namespace {

struct ProgressWindowState {
    bool detailsShown = false;
    // Height with the details box, measured in InitialiseProgress before the window is cut.
    int fullHeight = 0;
    // Height down to the top of the details group: with the window from 100 to 500 and the group
    // at 380, the full height is 400 and this one 280.
    int collapsedHeight = 0;
};

ProgressWindowState& WindowState() {
    static ProgressWindowState state;
    return state;
}

BackgroundWorker& Worker() { return Workers().bootWim; }

void Show(HWND dialog, int id, bool shown) {
    HWND control = ::GetDlgItem(dialog, id);
    ::EnableWindow(control, shown);
    ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

void SetHeight(HWND dialog, int height) {
    RECT window{};
    ::GetWindowRect(dialog, &window);
    ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER |
                   SWP_NOACTIVATE);
}

// Needs both heights measured, as they are 0 before that. The details box is greyed while
// collapsed, so Tab cannot reach a control that is out of sight.
void ShowDetails(HWND dialog, bool shown) {
    ProgressWindowState& s = WindowState();
    s.detailsShown = shown;
    ::SetDlgItemTextW(dialog, IDC_BWP_LINK, Text(shown ? IDS_BW_HIDE_DETAILS : IDS_BW_SHOW_DETAILS).c_str());
    SetHeight(dialog, shown ? s.fullHeight : s.collapsedHeight);
    ::EnableWindow(::GetDlgItem(dialog, IDC_BWP_DETAILS), shown);
}

// The link appears with the first detail that is not empty. An empty one touches neither link nor
// box, so earlier details stay readable.
void ShowTextAndDetail(HWND dialog, const std::wstring& text, const std::wstring& detail) {
    ::SetDlgItemTextW(dialog, IDC_BWP_STATUS, text.c_str());
    if (detail.empty()) return;
    Show(dialog, IDC_BWP_LINK, true);
    ::SetDlgItemTextW(dialog, IDC_BWP_DETAILS, detail.c_str());
}

// Returns the window to its starting look when the user decides not to leave after all. Details
// are collapsed through ShowDetails, so that flag, link text and height stay in step.
void BusyLook(HWND dialog) {
    ::SetDlgItemTextW(dialog, IDC_BWP_STATUS, Text(IDS_INITIALIZING).c_str());
    Show(dialog, IDOK, false);
    ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), FALSE);
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CANCEL).c_str());
    ::EnableWindow(::GetDlgItem(dialog, IDC_BWP_DETAILS), FALSE);
    Show(dialog, IDC_BWP_LINK, false);
    if (WindowState().detailsShown) ShowDetails(dialog, false);
}

void InitialiseProgress(HWND dialog) {
    const BootWimRequest& request = BootWim();
    // Indexed by ProgressTitleKind, so the order has to match its results, which must stay within
    // 0 to 2.
    static const UINT kTitles[] = {IDS_BW_TITLE, IDS_BW_TITLE_CVW_BOOTWIM, IDS_BW_TITLE_CVW_WINRE};
    ::SetWindowTextW(dialog, Text(kTitles[ProgressTitleKind(request.cvwBootWim, request.cvwWinRE)]).c_str());
    ProgressWindowState& s = WindowState();
    // The state outlives a window, so values from an earlier one are cleared before measuring.
    s = ProgressWindowState{};
    RECT window{}, group{};
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(::GetDlgItem(dialog, IDC_BWP_DETAILS_GROUP), &group);
    s.fullHeight = window.bottom - window.top;
    s.collapsedHeight = group.top - window.top;
    // Placed as if whole, then cut above the details.
    const bool cvw = request.cvwBootWim || request.cvwWinRE || ProcessCommandLine().IsPresent(L"cvw");
    // Centring over Corvane is tried only for a CVW run; otherwise, or when that attempt fails,
    // the monitor is used.
    if (!cvw || !CentreOverCorvane(dialog, nullptr)) CentreOnMonitor(dialog);
    SetHeight(dialog, s.collapsedHeight);
    // LR_SHARED leaves the icon to the system, so it must not be destroyed here.
    HICON icon = static_cast<HICON>(::LoadImageW(ResourceModule(RT_GROUP_ICON, IDI_WIZARD_BIG),
                                                 MAKEINTRESOURCEW(IDI_WIZARD_BIG), IMAGE_ICON, 0, 0,
                                                 LR_DEFAULTSIZE | LR_SHARED));
    if (icon) ::SendDlgItemMessageW(dialog, IDC_BWP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    ::SetDlgItemTextW(dialog, IDC_BWP_STATUS, Text(IDS_INITIALIZING).c_str());
    Show(dialog, IDOK, false);
    ::SetDlgItemTextW(dialog, IDOK, Text(IDS_BW_RESTART).c_str());
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CANCEL).c_str());
    if (request.cvwBootWim || request.cvwWinRE) ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), FALSE);
    ::EnableWindow(::GetDlgItem(dialog, IDC_BWP_DETAILS), FALSE);
    Show(dialog, IDC_BWP_LINK, false);
    ::SetDlgItemTextW(dialog, IDC_BWP_LINK, Text(IDS_BW_SHOW_DETAILS).c_str());
    // Started last, once the controls are ready for the worker's notes.
    Worker().Bind(dialog);
    Worker().Start(RunBootWim);
}

void OnNote(HWND dialog, ProgressNote& note) {
    HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS);
    switch (note.kind) {
        case kNoteStatus:
            ShowTextAndDetail(dialog, note.text, note.detail);
            break;
        case kNoteProgress:
            if (::SendMessageW(bar, PBM_GETRANGE, FALSE, 0) != note.range)
                ::SendMessageW(bar, PBM_SETRANGE32, 0, note.range);
            ::SendMessageW(bar, PBM_SETPOS, note.position, 0);
            break;
        case kNoteFinished:
            ::SendMessageW(bar, PBM_SETPOS, 100, 0);
            // Cancel may have been greyed since the start of a CVW run; the steps after this one
            // enable it as Close.
            ShowTextAndDetail(dialog, note.text, note.detail);
            ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CLOSE).c_str());
            ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), TRUE);
            if (note.code == 1 || note.code == kBootWimFinishFailed) ::SendMessageW(bar, PBM_SETSTATE, PBST_ERROR, 0);
            // Destroying the window also ends the message loop; after other codes the window waits
            // for Close.
            if (note.code == kBootWimFinishClose) ::DestroyWindow(dialog);
            break;
        default:
            break;
    }
}

void OnQuestion(HWND dialog, const ReplyRequest& request) {
    // The reply value must still hold one of the two ask markers; a question whose marker has been
    // replaced meanwhile is not shown.
    const int32_t marker = Worker().State().reply.load();
    if (request.kind != 1 || (marker != kBootWimAskRestart && marker != kBootWimAskRestartCvw)) return;
    ShowTextAndDetail(dialog, request.text, request.detail);
    Show(dialog, IDOK, true);
    ::EnableWindow(::GetDlgItem(dialog, IDCANCEL), TRUE);
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CLOSE).c_str());
    ::SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDOK)), TRUE);
}

// Cancel, Close and the close box all end up here. An open CVW question needs a confirmation
// first: Yes answers without a restart, No clears the question and shows the busy look again. The
// default button is No, so a stray Enter does not leave.
void OnCancel(HWND dialog) {
    WorkerState& state = Worker().State();
    if (state.reply.load() == kBootWimAskRestartCvw) {
        const int answer = ::MessageBoxW(dialog, Text(IDS_BW_CONFIRM_LEAVE).c_str(), Text(IDS_PROGRAM_NAME).c_str(),
                                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer == IDYES) {
            state.Answer(kBootWimAnswerNoRestart);
        } else {
            state.Answer(kBootWimAnswerClear);
            BusyLook(dialog);
            ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDCANCEL)), TRUE);
        }
        return;
    }
    if (Worker().IsRunning()) {
        // An open question then counts as "do not restart"; the final note closes the window.
        state.RequestCancel();
        return;
    }
    ::DestroyWindow(dialog);
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseProgress(dialog);
            return TRUE;
        case kNoteMessage: {
            auto note = TakeNote(wParam);
            if (note) OnNote(dialog, *note);
            return TRUE;
        }
        case kQuestionMessage: {
            auto request = TakeRequest(wParam);
            if (request) OnQuestion(dialog, *request);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom == IDC_BWP_LINK && (header->code == NM_CLICK || header->code == NM_RETURN)) {
                ShowDetails(dialog, !WindowState().detailsShown);
                ::SetFocus(::GetDlgItem(dialog, IDC_BWP_LINK));
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) > 1) return FALSE;
            if (LOWORD(wParam) == IDOK) {
                // With a reply value of 9 or less no answer is written, though the click still
                // counts as handled.
                if (Worker().State().reply.load() > 9) Worker().State().Answer(kBootWimAnswerRestart);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel(dialog);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            OnCancel(dialog);
            return TRUE;
        case WM_DESTROY:
            // Stopped first, then unbound; the quit message comes last, so the loop cannot end
            // before both are done.
            Worker().StopBeforeClose();
            Worker().Bind(nullptr);
            ::PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowBootWimProgressWindow(bool quiet) {
    HWND dialog = ::CreateDialogParamW(ResourceModule(RT_DIALOG, IDD_BOOTWIM_PROGRESS),
                                       MAKEINTRESOURCEW(IDD_BOOTWIM_PROGRESS), nullptr, ProgressProc, 0);
    // Returning here matters: without a window nobody would post the quit message and the loop
    // would wait for ever.
    if (dialog == nullptr) return;
    // With quiet the window exists but stays hidden, as the worker's messages still need a target.
    if (!quiet) {
        ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::ShowWindow(dialog, SW_SHOW);
    }
    MSG msg;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageW provides Tab, Enter and Escape for a modeless dialog; IsWindow guards
        // messages that come after its destruction.
        if (::IsWindow(dialog) && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    Process().exitCode = BootWim().exitCode;
}

}  // namespace qf
