#include "ui/SmallDialogs.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <memory>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/WorkerSlots.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/SmallDialogRules.h"
#include "ui/WizardRules.h"

namespace qf {
namespace {

// Client identifiers of the file-open dialog, so that each kind remembers
// its own last folder.
const GUID kFileClients[] = {
    {0x6b1c1e31, 0x4f0a, 0x4c52, {0x9d, 0x11, 0x2e, 0x41, 0x7a, 0x90, 0x01, 0x01}},
    {0x6b1c1e31, 0x4f0a, 0x4c52, {0x9d, 0x11, 0x2e, 0x41, 0x7a, 0x90, 0x01, 0x02}},
    {0x6b1c1e31, 0x4f0a, 0x4c52, {0x9d, 0x11, 0x2e, 0x41, 0x7a, 0x90, 0x01, 0x03}},
    {0x6b1c1e31, 0x4f0a, 0x4c52, {0x9d, 0x11, 0x2e, 0x41, 0x7a, 0x90, 0x01, 0x04}},
    {0x6b1c1e31, 0x4f0a, 0x4c52, {0x9d, 0x11, 0x2e, 0x41, 0x7a, 0x90, 0x01, 0x05}},
};

template <typename T>
struct ComRelease {
    T* p = nullptr;
    ~ComRelease() {
        if (p) p->Release();
    }
};

CentringBox WindowBox(HWND window) {
    RECT r{};
    if (window == nullptr || !::GetWindowRect(window, &r)) ::GetWindowRect(::GetDesktopWindow(), &r);
    return {r.left, r.top, r.right, r.bottom};
}

// About box ------------------------------------------------------------

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            RECT own{};
            ::GetWindowRect(dialog, &own);
            long x = 0, y = 0;
            CentredOrigin(WindowBox(::GetWindow(dialog, GW_OWNER)), own.right - own.left, own.bottom - own.top, x, y);
            ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            std::wstring line = FormatText(Text(IDS_USAGE_FMT_WINDOW_TITLE).c_str(), Text(IDS_PROGRAM_NAME).c_str(),
                                           Text(IDS_USAGE_VERSION_WORD).c_str(), Text(IDS_PROGRAM_VERSION).c_str());
            ::SetDlgItemTextW(dialog, IDC_ABOUT_LINE, line.c_str());
            std::wstring link = L"<a>" + WebSiteAddress() + L"</a>";
            ::SetDlgItemTextW(dialog, IDC_ABOUT_LINK, link.c_str());
            HICON icon = static_cast<HICON>(::LoadImageW(ResourceModule(RT_GROUP_ICON, IDI_WIZARD_BIG),
                                                         MAKEINTRESOURCEW(IDI_WIZARD_BIG), IMAGE_ICON, 0, 0,
                                                         LR_DEFAULTSIZE | LR_SHARED));
            if (icon) ::SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            return TRUE;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->idFrom == IDC_ABOUT_LINK && (header->code == NM_CLICK || header->code == NM_RETURN))
                OpenWebAddress(dialog, WebSiteAddress());
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Run-and-wait ---------------------------------------------------------

struct RunRequest {
    std::wstring caption;
    std::wstring text;
    std::wstring commandLine;
};

// The dialog's inputs while it is open.
RunRequest& OpenRun() {
    static RunRequest request;
    return request;
}

void RunWorker(WorkerState& state) {
    std::unique_ptr<std::wstring> command(static_cast<std::wstring*>(state.parameter));
    std::wstring line = command ? *command : std::wstring();
    command.reset();
    if (line.empty()) {
        PostNote(state, ProgressNote::Finished(Text(IDS_RUN_ERR_NO_COMMAND), 2));
        return;
    }
    if (!RunCommandFits(line)) {
        std::wstring error = FormatText(Text(IDS_RUN_FMT_ERR_TOO_LONG).c_str(), static_cast<int>(line.size()));
        BuildLog::LogLine(error);
        PostNote(state, ProgressNote::Finished(error, 2));
        return;
    }
    wchar_t buffer[kRunCommandCapacity] = {};
    line.copy(buffer, line.size());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        PostNote(state, ProgressNote::Finished(
                            FormatText(Text(IDS_RUN_FMT_ERR_CREATE).c_str(), static_cast<int>(::GetLastError())), 2));
        return;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    PostNote(state, ProgressNote::Finished(Text(IDS_RUN_COMPLETE), 0));
}

INT_PTR CALLBACK RunAndWaitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            const RunRequest& request = OpenRun();
            ::SetWindowTextW(dialog, request.caption.c_str());
            ::SetDlgItemTextW(dialog, IDC_RUN_AND_WAIT_TEXT, request.text.c_str());
            RECT own{};
            ::GetWindowRect(dialog, &own);
            long x = 0, y = 0;
            RunAndWaitOrigin(WindowBox(::GetWindow(dialog, GW_OWNER)), own.right - own.left, own.bottom - own.top, x,
                             y);
            ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            BackgroundWorker& worker = Workers().runAndWait;
            worker.Bind(dialog);
            auto* parameter = new std::wstring(request.commandLine);
            worker.SetParameter(parameter);
            if (!worker.Start(RunWorker)) {
                delete parameter;
                ::EndDialog(dialog, 0);
            }
            return TRUE;
        }
        case WM_COMMAND:
            return LOWORD(wParam) == IDCANCEL;  // Esc does nothing: only the program's end closes it
        case kNoteMessage: {
            std::unique_ptr<ProgressNote> note = TakeNote(wParam);
            if (note && note->kind == kNoteFinished) {
                Workers().runAndWait.Stop();
                ::EndDialog(dialog, 0);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

HMODULE ResourceModule(const wchar_t* type, int id) {
    HMODULE text = ResourceText::TextModule();
    if (text != nullptr && ::FindResourceW(text, MAKEINTRESOURCEW(id), type) != nullptr) return text;
    return ResourceText::ProgramModule();
}

std::wstring WebSiteAddress() {
    SettingsFile file(Process().paths.settingsPath);
    std::wstring value;
    if (file.Open(false)) value = file.ReadText(L"General", L"WebSite", L"");
    return WebSiteOrDefault(value);
}

void OpenWebAddress(HWND owner, const std::wstring& address) {
    ::ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void ShowAbout(HWND owner) {
    ::DialogBoxParamW(ResourceModule(RT_DIALOG, IDD_ABOUT), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, 0);
}

void RunAndWait(HWND owner, const std::wstring& caption, const std::wstring& text, const std::wstring& commandLine) {
    OpenRun() = {caption, text, commandLine};
    ::DialogBoxParamW(ResourceModule(RT_DIALOG, IDD_RUN_AND_WAIT), MAKEINTRESOURCEW(IDD_RUN_AND_WAIT), owner,
                      RunAndWaitProc, 0);
    OpenRun() = {};
}

bool OpenFileOfKind(HWND owner, int kind, std::wstring& path) {
    path.clear();
    const FileKindRecord& record = FileKindFor(kind);
    ComRelease<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&dialog.p))))
        return false;
    dialog.p->SetClientGuid(kFileClients[record.clientId]);
    std::wstring names[2];
    COMDLG_FILTERSPEC fileTypes[2]{};
    for (int i = 0; i < record.filterCount; ++i) {
        names[i] = Text(static_cast<UINT>(record.filters[i].nameText));
        fileTypes[i] = {names[i].c_str(), record.filters[i].pattern};
    }
    dialog.p->SetFileTypes(static_cast<UINT>(record.filterCount), fileTypes);
    dialog.p->SetFileTypeIndex(1);
    dialog.p->SetDefaultExtension(record.defaultExtension);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_FORCEFILESYSTEM);
    auto createItem = Optional().shCreateItemFromParsingName;
    if (record.startSubfolder != nullptr && createItem != nullptr) {
        std::wstring folder = Process().paths.programFolder + record.startSubfolder;
        ComRelease<IShellItem> item;
        if (SUCCEEDED(createItem(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item.p))) &&
            item.p != nullptr)
            dialog.p->SetFolder(item.p);
    }
    if (dialog.p->Show(owner) != S_OK) return false;
    ComRelease<IShellItem> result;
    if (FAILED(dialog.p->GetResult(&result.p)) || result.p == nullptr) return false;
    wchar_t* chosen = nullptr;
    if (FAILED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &chosen)) || chosen == nullptr) return false;
    path = chosen;
    ::CoTaskMemFree(chosen);
    return true;
}

}  // namespace qf
