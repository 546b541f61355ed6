#include "ui/UsageWindow.h"

#include <windows.h>
#include <richedit.h>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/WindowCentring.h"

namespace qf {
namespace {

struct UsageState {
    const std::string* richText;
    bool open;
};

void InitialiseUsage(HWND dialog, const std::string& richText) {
    CentreOnMonitor(dialog);
    std::wstring title = FormatText(Text(IDS_USAGE_FMT_WINDOW_TITLE).c_str(), Text(IDS_PROGRAM_NAME).c_str(),
                                    Text(IDS_USAGE_VERSION_WORD).c_str(), Text(IDS_PROGRAM_VERSION).c_str());
    ::SetDlgItemTextW(dialog, IDC_USAGE_TITLE, title.c_str());
    // UTF-8 text, sent with code page 65001; the escapes keep non-ASCII
    // characters right in controls that ignore that code page for RTF.
    std::string rtf = EscapeNonAscii(richText + "}");
    SETTEXTEX how{};
    how.flags = ST_DEFAULT;
    how.codepage = CP_UTF8;
    ::SendDlgItemMessageW(dialog, IDC_USAGE_TEXT, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                          reinterpret_cast<LPARAM>(rtf.c_str()));
    ::SendDlgItemMessageW(dialog, IDC_USAGE_TEXT, EM_SETSEL, 0, 0);
}

INT_PTR CALLBACK UsageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* state = reinterpret_cast<UsageState*>(lParam);
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            InitialiseUsage(dialog, *state->richText);
            ::SetFocus(::GetDlgItem(dialog, IDOK));
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::DestroyWindow(dialog);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY: {
            auto* state = reinterpret_cast<UsageState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            if (state != nullptr) state->open = false;
            return FALSE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

HMODULE DialogModule(int dialogId) {
    HMODULE text = ResourceText::TextModule();
    if (text != nullptr && ::FindResourceW(text, MAKEINTRESOURCEW(dialogId), RT_DIALOG) != nullptr) return text;
    return ResourceText::ProgramModule();
}

std::string UsageTextUtf8(int number) { return ResourceText::Load(static_cast<UINT>(number)).Utf8(); }

bool ShowUsage(const std::string& richText) {
    UsageState state{&richText, true};
    HWND dialog = ::CreateDialogParamW(DialogModule(IDD_USAGE), MAKEINTRESOURCEW(IDD_USAGE), nullptr, UsageProc,
                                       reinterpret_cast<LPARAM>(&state));
    if (dialog == nullptr) return false;
    ::ShowWindow(dialog, SW_SHOW);
    MSG msg;
    while (state.open && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Escape closes the window wherever the focus is, the text included.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE &&
            (msg.hwnd == dialog || ::IsChild(dialog, msg.hwnd))) {
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            continue;
        }
        if (!::IsDialogMessageW(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (state.open) ::DestroyWindow(dialog);
    return true;
}

bool ShowUsage(UsageVariant variant, bool withError) {
    return ShowUsage(BuildUsageText(variant, withError, UsageTextUtf8));
}

}  // namespace qf
