#include "ui/UpToDateWindow.h"

#include <windows.h>

#include "core/ResourceText.h"
#include "process/CommandLine.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/SmallDialogs.h"
#include "ui/WindowCentring.h"

namespace qf {
namespace {

struct UpToDateState {
    const std::wstring* message;
    const std::wstring* caption;
    bool offerRebuild;
    bool rebuild = false;
};

void Hide(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    ::EnableWindow(control, FALSE);
    ::ShowWindow(control, SW_HIDE);
}

void InitialiseUpToDate(HWND dialog, const UpToDateState& state) {
    ::SetWindowTextW(dialog, state.caption->empty() ? Text(IDS_PROGRAM_NAME).c_str() : state.caption->c_str());
    RECT window{}, group{};
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(::GetDlgItem(dialog, IDC_BWP_DETAILS_GROUP), &group);
    const int collapsedHeight = group.top - window.top;
    // Placed as if whole, then cut above the details, as the Boot WIM window does.
    if (!ProcessCommandLine().IsPresent(L"cvw") || !CentreOverCorvane(dialog, nullptr)) CentreOnMonitor(dialog);
    ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, collapsedHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HICON icon = static_cast<HICON>(::LoadImageW(ResourceModule(RT_GROUP_ICON, IDI_WIZARD_BIG),
                                                 MAKEINTRESOURCEW(IDI_WIZARD_BIG), IMAGE_ICON, 0, 0,
                                                 LR_DEFAULTSIZE | LR_SHARED));
    if (icon) ::SendDlgItemMessageW(dialog, IDC_BWP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    ::SetDlgItemTextW(dialog, IDC_BWP_STATUS, state.message->c_str());
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(IDS_UNATT_CLOSE).c_str());
    if (state.offerRebuild) {
        ::SetDlgItemTextW(dialog, IDOK, Text(IDS_UNATT_REBUILD).c_str());
        ::ShowWindow(::GetDlgItem(dialog, IDOK), SW_SHOW);
        ::EnableWindow(::GetDlgItem(dialog, IDOK), TRUE);
    } else {
        Hide(dialog, IDOK);
    }
    Hide(dialog, IDC_BWP_DETAILS);
    Hide(dialog, IDC_BWP_LINK);
    ::ShowWindow(::GetDlgItem(dialog, IDC_PROGRESS), SW_HIDE);
}

// Close, not Rebuild, is what Enter does: building is the choice to make on purpose.
void MakeCloseDefault(HWND dialog) {
    ::SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
    ::SendDlgItemMessageW(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    ::SendDlgItemMessageW(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDCANCEL)), TRUE);
}

INT_PTR CALLBACK UpToDateProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<UpToDateState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const auto& initial = *reinterpret_cast<UpToDateState*>(lParam);
            InitialiseUpToDate(dialog, initial);
            if (!initial.offerRebuild) return TRUE;
            // Set now as well, so that the dialog's first activation keeps it.
            MakeCloseDefault(dialog);
            return FALSE;
        }
        case WM_SHOWWINDOW:
            if (wParam && state && state->offerRebuild) MakeCloseDefault(dialog);
            return FALSE;
        case WM_COMMAND:
            if (HIWORD(wParam) > 1 || state == nullptr) return FALSE;
            if (LOWORD(wParam) == IDOK && state->offerRebuild) {
                state->rebuild = true;
                ::DestroyWindow(dialog);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::DestroyWindow(dialog);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            ::DestroyWindow(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool ShowUpToDateWindow(const std::wstring& message, const std::wstring& caption, bool offerRebuild) {
    UpToDateState state{&message, &caption, offerRebuild};
    HWND dialog = ::CreateDialogParamW(ResourceModule(RT_DIALOG, IDD_BOOTWIM_PROGRESS),
                                       MAKEINTRESOURCEW(IDD_BOOTWIM_PROGRESS), nullptr, UpToDateProc,
                                       reinterpret_cast<LPARAM>(&state));
    if (dialog == nullptr) return false;
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(dialog, SW_SHOW);
    MSG msg;
    while (::IsWindow(dialog) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return state.rebuild;
}

}  // namespace qf
