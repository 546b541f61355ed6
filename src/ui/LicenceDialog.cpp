/*
 * Shows the licence text in a modal dialog and turns the user's choice into a reply for the
 * waiting question. The dialog's state is a LicenceView: clicks go through the functions of
 * LicenceRules, and Apply copies the result to the controls. Each way out writes exactly one
 * answer, through Close or, when no dialog could be shown, in ShowLicenceDialog.
 */
#include "ui/LicenceDialog.h"

#include <richedit.h>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ProgressNote.h"
#include "core/ReplyCell.h"
#include "drivers/Usb3DownloadRules.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/LicenceRules.h"
#include "ui/UsageWindow.h"

namespace qf {
namespace {

// Writes the whole view each time, so the controls cannot drift from it and the two choices stay
// opposite.
void Apply(HWND dialog, const LicenceView& v) {
    ::EnableWindow(::GetDlgItem(dialog, IDC_LIC_ACCEPT), v.acceptEnabled ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(dialog, IDOK), v.okEnabled ? TRUE : FALSE);
    ::CheckDlgButton(dialog, IDC_LIC_DECLINE, v.declineChecked ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_LIC_ACCEPT, v.declineChecked ? BST_UNCHECKED : BST_CHECKED);
}

// The reply is 1 or 2 and doubles as the dialog's result, which keeps it apart from the 0 or -1 of
// a failed DialogBoxParamW.
void Close(HWND dialog, int32_t reply) {
    AnswerCell(reply);
    ::EndDialog(dialog, reply);
}

INT_PTR CALLBACK LicenceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Null until WM_INITDIALOG has stored the view, hence the check under WM_COMMAND.
    auto* view = reinterpret_cast<LicenceView*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            std::string text;
            bool loaded = LoadLicenceText(Process().paths.programFolder, text);
            if (loaded) {
                HWND edit = ::GetDlgItem(dialog, IDC_LIC_TEXT);
                ::SendMessageW(edit, EM_EXLIMITTEXT, 0, 0);
                // ST_DEFAULT replaces the whole content, and CP_ACP has the bytes read in the
                // system's ANSI code page.
                SETTEXTEX set{ST_DEFAULT, CP_ACP};
                ::SendMessageW(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                               reinterpret_cast<LPARAM>(text.c_str()));
                // The caret is left behind the text; the agreements are read from the top.
                ::SendMessageW(edit, EM_SETSEL, 0, 0);
                ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            }
            // The window owns this view until WM_DESTROY deletes it. Without a text the dialog
            // still opens, but only declining is possible.
            view = new LicenceView(LicenceOpened(loaded));
            ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(view));
            Apply(dialog, *view);
            // The checked choice takes the focus: the rich edit, as the first tab
            // stop, would get it with its whole text selected and scrolled to the end.
            ::SetFocus(::GetDlgItem(dialog, IDC_LIC_DECLINE));
            // FALSE keeps the dialog manager from moving the focus set above.
            return FALSE;
        }
        case WM_COMMAND:
            if (view == nullptr) return FALSE;
            switch (LOWORD(wParam)) {
                case IDC_LIC_ACCEPT:
                case IDC_LIC_DECLINE:
                    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
                    *view = LicenceChosen(*view, LOWORD(wParam) == IDC_LIC_ACCEPT);
                    Apply(dialog, *view);
                    return TRUE;
                case IDOK:
                    if (!view->okEnabled) return TRUE;  // Enter with OK greyed
                    // OK is enabled only with ACCEPT chosen, so this gives LicenceReply(true,
                    // true), which is 2.
                    Close(dialog, LicenceReply(true, !view->declineChecked));
                    return TRUE;
                case IDCANCEL: Close(dialog, LicenceReply(false, false)); return TRUE;
                default: return FALSE;
            }
        case WM_DESTROY:
            delete view;
            ::SetWindowLongPtrW(dialog, DWLP_USER, 0);
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

bool LoadLicenceText(const std::wstring& programFolder, std::string& text) {
    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(programFolder + L"\\Drivers_Win7PEUSB3\\eula.txt", bytes, error)) {
        BuildLog::LogText(IDS_USB3_ERR_OPEN_LICENSE);
        return false;
    }
    return LicenceText(bytes, text);
}

int ShowLicenceDialog(HWND owner) {
    INT_PTR result = ::DialogBoxParamW(DialogModule(IDD_LICENCE), MAKEINTRESOURCEW(IDD_LICENCE), owner,
                                       LicenceProc, 0);
    // DialogBoxParamW returns -1 on failure and 0 for an invalid owner.
    if (result <= 0) {
        // No dialog: the question still needs its answer.
        AnswerCell(CellCancelAnswer(kStatusLicence));
        return 1;
    }
    return static_cast<int>(result);
}

}  // namespace qf
