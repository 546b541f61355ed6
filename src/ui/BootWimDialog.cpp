/*
 * Drives a modal dialog that collects a WIM path and an optional run file, turns them into the
 * shared boot request and hands RunBootWim to a background worker. BootClicked and ResetOrRemove
 * fill the request first and then meet in StartOperation, which swaps the configuration controls
 * for the progress ones. From then on the worker reports through kNoteMessage and
 * kQuestionMessage, shown by OnNote and OnQuestion, and the buttons answer or cancel through the
 * worker's state. The worker has to be stopped and unbound before the window is gone.
 */
#include "ui/BootWimDialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include "bootwim/BootWimOperation.h"
#include "bootwim/BootWimRequest.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/WorkerSlots.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/SharedResources.h"
#include "ui/SmallDialogs.h"
#include "winre/WimDetailsDialog.h"

namespace qf {
namespace {

// Kept for the whole run of the program: a dialog opened again shows them.
struct BootWimDialogState {
    std::wstring chosenWim;
    // The run file in the form the edit field shows; how it is entered depends on runInWim.
    std::wstring runPath;
    // True lets the user type the run file and greys Browse; false makes the field read-only, to
    // be filled through Browse.
    bool runInWim = false;
};

// The static is built on the first call and callers share the one object, so a reference taken
// earlier sees later changes.
BootWimDialogState& Kept() {
    static BootWimDialogState state;
    return state;
}

BackgroundWorker& Worker() { return Workers().bootWim; }

// limit counts the terminating null, so at most 1279 characters come back by default. The resize
// cuts the buffer to the length the call reports; an empty field or a failed read gives an empty
// string.
std::wstring ItemText(HWND dialog, int id, int limit = 1280) {
    std::wstring text(static_cast<size_t>(limit), L'\0');
    text.resize(static_cast<size_t>(::GetDlgItemTextW(dialog, id, text.data(), limit)));
    return text;
}

// Disables as well as hides, because a hidden button that stays enabled can still be triggered by
// its mnemonic.
void Show(HWND dialog, int id, bool shown) {
    HWND control = ::GetDlgItem(dialog, id);
    ::EnableWindow(control, shown);
    ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

// Brings Browse, the edit field and the label in line with runInWim. It has to follow each change
// of that flag and leaves the field's text alone.
void SetRunMode(HWND dialog) {
    const bool inWim = Kept().runInWim;
    ::EnableWindow(::GetDlgItem(dialog, IDC_BW_RUN_BROWSE), !inWim);
    ::SendDlgItemMessageW(dialog, IDC_BW_RUN, EM_SETREADONLY, !inWim, 0);
    ::SetDlgItemTextW(dialog, IDC_BW_RUN_LABEL, Text(inWim ? IDS_BW_RUN_LABEL_IN_WIM : IDS_BW_RUN_LABEL).c_str());
}

// GetWindowRect gives screen coordinates, while moving a child control takes the parent's client
// coordinates. Mapping two points converts both corners of the rectangle in one call.
RECT ClientRectOf(HWND dialog, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Restores the kept choices, then cuts the window at the top of the status group: with the
// window's top at 100 and the group's at 420, the height becomes 320. The controls below the cut
// stay out of sight until ProgressLayout moves them up.
void InitialiseBootWim(HWND dialog) {
    const BootWimDialogState& kept = Kept();
    ::SetDlgItemTextW(dialog, IDC_BW_STATUS, Text(IDS_INITIALIZING).c_str());
    ::EnableWindow(::GetDlgItem(dialog, IDOK), FALSE);
    ::EnableWindow(::GetDlgItem(dialog, IDC_BW_DETAILS), FALSE);
    // Booting needs a WIM, so OK opens only with a kept path; the run file is optional.
    if (!kept.chosenWim.empty()) {
        ::SetDlgItemTextW(dialog, IDC_BW_WIM, kept.chosenWim.c_str());
        ::EnableWindow(::GetDlgItem(dialog, IDOK), TRUE);
    }
    if (!kept.runPath.empty()) ::SetDlgItemTextW(dialog, IDC_BW_RUN, kept.runPath.c_str());
    SetRunMode(dialog);
    // Only the description and the configuration show until an operation starts.
    RECT window{}, status{};
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(::GetDlgItem(dialog, IDC_BW_STATUS_GROUP), &status);
    ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, status.top - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the progress controls where the description was, without resizing the window. With the
// description at 10 and the status group at 300 the distance is 290, so a bar at 340 goes to 50.
void ProgressLayout(HWND dialog) {
    static const int kHidden[] = {IDC_BW_DESCRIPTION, IDC_BW_CONFIG_GROUP, IDC_BW_WIM_LABEL, IDC_BW_WIM,
                                  IDC_BW_WIM_BROWSE, IDC_BW_RUN_LABEL, IDC_BW_RUN, IDC_BW_RUN_BROWSE,
                                  IDC_BW_RESET, IDC_BW_REMOVE, IDC_BW_OPTIONS};
    // Measured before the loops, since moving the status group would change the distance for the
    // controls after it.
    const int distance = ClientRectOf(dialog, IDC_BW_STATUS_GROUP).top - ClientRectOf(dialog, IDC_BW_DESCRIPTION).top;
    for (int id : kHidden) ::ShowWindow(::GetDlgItem(dialog, id), SW_HIDE);
    static const int kMoved[] = {IDC_BW_STATUS_GROUP, IDC_BW_STATUS, IDC_PROGRESS, IDC_BW_DETAILS_GROUP,
                                 IDC_BW_DETAILS};
    for (int id : kMoved) {
        const RECT r = ClientRectOf(dialog, id);
        ::SetWindowPos(::GetDlgItem(dialog, id), nullptr, r.left, r.top - distance, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::EnableWindow(::GetDlgItem(dialog, IDC_BW_DETAILS), TRUE);
}

// Typed text reaches the kept state here or in BootClicked, not with each keystroke. In Browse
// mode the path is stored when it is picked, so nothing is read.
void KeepInWimText(HWND dialog) {
    if (Kept().runInWim) Kept().runPath = InWimRunFileFrom(ItemText(dialog, IDC_BW_RUN)).kept;
}

// Expects the shared request to be complete, because the operation works from it. The dialog is
// bound before the start, so that early notes have a window to go to.
void StartOperation(HWND dialog) {
    ProgressLayout(dialog);
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CANCEL).c_str());
    // The button stays hidden during the run until OnQuestion brings it back as the restart
    // button.
    Show(dialog, IDOK, false);
    Worker().Bind(dialog);
    Worker().Start(RunBootWim);
}

// OK has two roles. While the worker runs, a click counts solely as consent to a pending restart
// question and is otherwise dropped; when the worker is idle, it builds a new request and starts
// it.
void BootClicked(HWND dialog) {
    if (Worker().IsRunning()) {
        if (Worker().State().reply.load() == kBootWimAskRestart) Worker().State().Answer(kBootWimAnswerRestart);
        return;
    }
    BootWimDialogState& kept = Kept();
    std::wstring runFile = kept.runPath;
    if (kept.runInWim) {
        // The typed text yields two forms: kept goes back into the dialog's state, request goes to
        // the operation.
        const InWimRunFile run = InWimRunFileFrom(ItemText(dialog, IDC_BW_RUN));
        kept.runPath = run.kept;
        runFile = run.request;
    }
    const GeneralSettings& general = General();
    BootWimRequest& request = BootWim();
    // A fresh request drops what an earlier run left behind, such as reset or remove, before the
    // present choices go in.
    request = BootWimRequest{};
    request.wimPath = request.fullWimPath = kept.chosenWim;
    request.runFile = request.fullRunPath = runFile;
    request.runRequested = !runFile.empty();
    request.prompt = general.bootWimPromptRestart;
    request.force = general.bootWimForceRestart;
    request.ignoreDriveType = general.bootWimIgnoreDrvType;
    request.matchDriveLetters = general.bootWimMatchDrvLetters;
    StartOperation(dialog);
}

// Both flags come from the one argument, so exactly one of them is true. Neither action needs a
// chosen WIM, and a running operation blocks both because it is using the request.
void ResetOrRemove(HWND dialog, bool remove) {
    if (Worker().IsRunning()) return;
    BootWimRequest& request = BootWim();
    request.reset = !remove;
    request.remove = remove;
    request.commandLine = false;
    StartOperation(dialog);
}

void ShowMenu(HWND dialog, POINT at) {
    HMENU bar = ::LoadMenuW(ResourceModule(RT_MENU, IDM_BOOTWIM_OPTIONS), MAKEINTRESOURCEW(IDM_BOOTWIM_OPTIONS));
    if (bar == nullptr) return;
    // The loaded resource is a menu bar and the popup is its first submenu; destroying the bar
    // later frees both.
    HMENU menu = ::GetSubMenu(bar, 0);
    const BootWimDialogState& kept = Kept();
    const GeneralSettings& general = General();
    // The run file is passed as two facts, stored path and visible text, because typed text can be
    // in the field without being stored yet.
    const BootWimMenuState enabled = BootWimMenuEnabling(!kept.chosenWim.empty(), IsWindows7OrLater(Host()),
                                                         !kept.runPath.empty(), !ItemText(dialog, IDC_BW_RUN).empty(),
                                                         kept.runInWim);
    auto enable = [menu](UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(IDM_BW_CLEAR_WIM, enabled.clearWim);
    enable(IDM_BW_SHOW_DETAILS, enabled.showDetails);
    enable(IDM_BW_CLEAR_RUN, enabled.clearRun);
    enable(IDM_BW_OPEN_RUN, enabled.openRun);
    const std::pair<UINT, bool> checks[] = {{IDM_BW_RUN_IN_WIM, kept.runInWim},
                                            {IDM_BW_PROMPT, general.bootWimPromptRestart},
                                            {IDM_BW_FORCE, general.bootWimForceRestart},
                                            {IDM_BW_IGNORE_TYPE, general.bootWimIgnoreDrvType},
                                            {IDM_BW_MATCH_LETTERS, general.bootWimMatchDrvLetters}};
    for (const auto& [id, on] : checks) {
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        // Own check marks are set only as a pair; if one is missing, the system's marks stay.
        if (Ui().menuUnchecked && Ui().menuChecked)
            ::SetMenuItemBitmaps(menu, id, MF_BYCOMMAND, Ui().menuUnchecked, Ui().menuChecked);
    }
    // TPM_RETURNCMD makes the call return the chosen identifier instead of sending WM_COMMAND. A
    // dismissed menu returns 0, which falls to the default case and changes nothing.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, dialog, nullptr));
    ::DestroyMenu(bar);

    BootWimDialogState& state = Kept();
    GeneralSettings& settings = General();
    switch (chosen) {
        case IDM_BW_CLEAR_WIM:
            state.chosenWim.clear();
            ::SetDlgItemTextW(dialog, IDC_BW_WIM, L"");
            ::EnableWindow(::GetDlgItem(dialog, IDOK), FALSE);
            break;
        case IDM_BW_SHOW_DETAILS:
            // The details dialog gets its path and mode through shared state, so both are set
            // before it is shown.
            BootWimRequestPath() = state.chosenWim;
            WimDetailsDialogState().mode = kWimDetailsBootWim;
            ShowWimDetailsDialog(ResourceModule(RT_DIALOG, IDD_WIM_DETAILS), dialog);
            break;
        case IDM_BW_CLEAR_RUN:
            state.runPath.clear();
            ::SetDlgItemTextW(dialog, IDC_BW_RUN, L"");
            break;
        case IDM_BW_OPEN_RUN:
            RunAndWait(dialog, Text(IDS_BW_PAUSED_CAPTION), Text(IDS_BW_PAUSED_TEXT),
                       FormatText(Text(IDS_BW_FMT_NOTEPAD).c_str(), state.runPath.c_str()));
            break;
        case IDM_BW_RUN_IN_WIM:
            // State and field are emptied together, else a path picked with Browse would turn up
            // as typed text in the other mode.
            state.runInWim = !state.runInWim;
            state.runPath.clear();
            ::SetDlgItemTextW(dialog, IDC_BW_RUN, L"");
            SetRunMode(dialog);
            break;
        // In memory only: the settings file keeps its values.
        case IDM_BW_PROMPT: settings.bootWimPromptRestart = !settings.bootWimPromptRestart; break;
        case IDM_BW_FORCE: settings.bootWimForceRestart = !settings.bootWimForceRestart; break;
        case IDM_BW_IGNORE_TYPE: settings.bootWimIgnoreDrvType = !settings.bootWimIgnoreDrvType; break;
        case IDM_BW_MATCH_LETTERS: settings.bootWimMatchDrvLetters = !settings.bootWimMatchDrvLetters; break;
        default: break;
    }
}

// The focused control's left and bottom edge, for the link and the keyboard.
POINT FocusEdge(HWND dialog) {
    // Without a focused control the options link stands in. The point is in screen coordinates, as
    // TrackPopupMenu expects.
    HWND focus = ::GetFocus();
    RECT r{};
    ::GetWindowRect(focus ? focus : ::GetDlgItem(dialog, IDC_BW_OPTIONS), &r);
    return POINT{r.left, r.bottom};
}

void OnNote(HWND dialog, ProgressNote& note) {
    HWND bar = ::GetDlgItem(dialog, IDC_PROGRESS);
    auto showText = [&] {
        ::SetDlgItemTextW(dialog, IDC_BW_STATUS, note.text.c_str());
        // An empty detail leaves the earlier one standing, so a plain status line does not wipe
        // the last explanation.
        if (!note.detail.empty()) ::SetDlgItemTextW(dialog, IDC_BW_DETAILS, note.detail.c_str());
    };
    switch (note.kind) {
        case kNoteStatus: showText(); break;
        case kNoteProgress:
            // With FALSE, PBM_GETRANGE returns the upper limit, so the range is set again only
            // when the note brings a different one.
            if (::SendMessageW(bar, PBM_GETRANGE, FALSE, 0) != note.range)
                ::SendMessageW(bar, PBM_SETRANGE32, 0, note.range);
            ::SendMessageW(bar, PBM_SETPOS, note.position, 0);
            break;
        case kNoteFinished:
            ::SendMessageW(bar, PBM_SETPOS, 100, 0);
            showText();
            ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CLOSE).c_str());
            if (note.code == 1 || note.code == kBootWimFinishFailed) ::SendMessageW(bar, PBM_SETSTATE, PBST_ERROR, 0);
            // Only this code closes the dialog by itself; after the others the result stays
            // readable until the user presses Close.
            if (note.code == kBootWimFinishClose) {
                Worker().StopBeforeClose();
                ::EndDialog(dialog, IDOK);
            }
            break;
        default: break;
    }
}

// Turns the progress view into a question: OK returns as the restart button, becomes the default
// and takes the focus, so Enter restarts. BootClicked then writes the answer. Kinds other than 1
// are not shown.
void OnQuestion(HWND dialog, const ReplyRequest& request) {
    if (request.kind != 1) return;
    ::SetDlgItemTextW(dialog, IDC_BW_STATUS, request.text.c_str());
    if (!request.detail.empty()) ::SetDlgItemTextW(dialog, IDC_BW_DETAILS, request.detail.c_str());
    ::SetDlgItemTextW(dialog, IDOK, Text(IDS_BW_RESTART).c_str());
    Show(dialog, IDOK, true);
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_BW_CLOSE).c_str());
    ::SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDOK)), TRUE);
}

// Typed text is kept first, whichever way the close goes. A running worker is only asked to cancel
// and the dialog stays open for its final note; once the worker has ended, the same button closes
// the dialog.
void OnClose(HWND dialog) {
    KeepInWimText(dialog);
    if (Worker().IsRunning()) {
        Worker().State().RequestCancel();
        return;
    }
    Worker().StopBeforeClose();
    ::EndDialog(dialog, IDCANCEL);
}

INT_PTR CALLBACK BootWimDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseBootWim(dialog);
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
        case WM_CONTEXTMENU: {
            // No menu during a run: its options belong to the request in use, and the controls it
            // changes are hidden.
            if (Worker().IsRunning()) return TRUE;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The keyboard sends -1, -1 instead of a position, so the menu opens at the focused
            // control.
            if (at.x == -1 && at.y == -1) {
                at = FocusEdge(dialog);
            } else {
                RECT description{};
                ::GetWindowRect(::GetDlgItem(dialog, IDC_BW_DESCRIPTION), &description);
                if (!MenuAllowedAt(at.y, description.top)) return TRUE;
            }
            ShowMenu(dialog, at);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // A link reports the mouse as NM_CLICK and Enter as NM_RETURN; both count.
            if (header->code != NM_CLICK && header->code != NM_RETURN) return FALSE;
            if (header->idFrom == IDC_BW_OPTIONS) {
                ::SetFocus(::GetDlgItem(dialog, IDC_BW_OPTIONS));
                ShowMenu(dialog, FocusEdge(dialog));
            } else if (header->idFrom == IDC_BW_RESET || header->idFrom == IDC_BW_REMOVE) {
                ResetOrRemove(dialog, header->idFrom == IDC_BW_REMOVE);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        case WM_COMMAND:
            // Codes 0 and 1 cover button clicks and accelerators. Higher ones, such as the edit
            // field's EN_CHANGE (0x0300), are left to the default handling.
            if (HIWORD(wParam) > 1) return FALSE;
            switch (LOWORD(wParam)) {
                case IDOK: BootClicked(dialog); return TRUE;
                case IDCANCEL: OnClose(dialog); return TRUE;
                case IDC_BW_WIM_BROWSE: {
                    std::wstring path;
                    // A cancelled file dialog leaves the earlier choice and the state of OK as
                    // they were.
                    if (OpenFileOfKind(dialog, kFileWim, path)) {
                        Kept().chosenWim = path;
                        ::SetDlgItemTextW(dialog, IDC_BW_WIM, path.c_str());
                        ::EnableWindow(::GetDlgItem(dialog, IDOK), TRUE);
                    }
                    return TRUE;
                }
                case IDC_BW_RUN_BROWSE: {
                    std::wstring path;
                    if (OpenFileOfKind(dialog, kFileRun, path)) {
                        Kept().runPath = path;
                        ::SetDlgItemTextW(dialog, IDC_BW_RUN, path.c_str());
                    }
                    return TRUE;
                }
                default: return FALSE;
            }
        case WM_DESTROY:
            // After a normal close this is the second stop, so stopping has to bear repetition.
            // Unbinding keeps the worker from holding the handle of a destroyed window.
            Worker().StopBeforeClose();
            Worker().Bind(nullptr);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void ShowBootWimDialog(HWND owner) {
    ::DialogBoxParamW(ResourceModule(RT_DIALOG, IDD_BOOTWIM), MAKEINTRESOURCEW(IDD_BOOTWIM), owner,
                      BootWimDialogProc, 0);
    Process().exitCode = 0;
}

}  // namespace qf
