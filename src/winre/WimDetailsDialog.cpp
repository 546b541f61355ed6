/*
 * Shows one WIM record in two list views, its details above and its programs below. WM_INITDIALOG
 * runs the whole fill: it adds the columns, lets ChooseWimDetailsSource pick a record by mode,
 * then either shows a search record as it stands or reads the WIM on the spot. The choice rests on
 * process-wide state (the dialog inputs, the search records, the boot WIM path and the build
 * configuration), so these must be set before the dialog opens. After that the procedure only
 * waits for OK or Cancel.
 */
#include "winre/WimDetailsDialog.h"

#include <commctrl.h>

#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"

namespace qf {
namespace {

void AddRows(HWND list, const std::vector<WimDetailsRow>& rows) {
    for (const WimDetailsRow& row : rows) {
        // Copies, because pszText needs a writable pointer. The list view keeps its own copy of
        // the text, so these may go at the end of the pass.
        std::wstring label = row.label, value = row.value;
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // The current count as index puts the row after the last one.
        item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = label.data();
        int at = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A failed insert returns -1, and without a row there is nowhere to put the value.
        if (at < 0) continue;
        // The second text goes to the index the control reported, which need not be the one asked
        // for.
        item.iItem = at;
        item.iSubItem = 1;
        item.pszText = value.data();
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    }
}

void InitialiseDetails(HWND dialog) {
    HWND details = ::GetDlgItem(dialog, IDC_WIMD_DETAILS);
    HWND programs = ::GetDlgItem(dialog, IDC_WIMD_PROGRAMS);
    const LPARAM style = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    ::SendMessageW(details, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(style), style);
    ::SendMessageW(programs, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(style), style);
    RECT rect{};
    ::GetWindowRect(details, &rect);
    // The upper list's width sets the columns of both lists.
    WimDetailsColumns widths = WimDetailsColumnWidths(rect.right - rect.left, ::GetSystemMetrics(SM_CXVSCROLL));
    AddListColumn(details, 0, IDS_WIMD_COLUMN_ITEM, widths.item);
    AddListColumn(details, 1, IDS_WIMD_COLUMN_VALUE, widths.value);
    AddListColumn(programs, 0, IDS_WIMD_COLUMN_PROGRAM, widths.program);
    AddListColumn(programs, 1, IDS_WIMD_COLUMN_VERSION, widths.version);

    const WimDetailsDialogInputs& inputs = WimDetailsDialogState();
    const BuildConfig& config = PrimaryBuildConfig();
    std::vector<WimDetails>& search = WinRESearchRecords();
    WimDetailsSource source =
        ChooseWimDetailsSource(inputs.mode, inputs.rowIndex, search.size(), BootWimRequestPath(),
                               config.winreLocationText + L"\\" + config.winreFileName, config.selectedWim);
    // Also taken in search mode when the row index lies outside the records. The program list then
    // stays empty and the title is left as the template has it.
    if (!source.known) {
        BuildLog::LogLine(Text(IDS_WIMD_WARN_UNKNOWN_MODE));
        AddRows(details, UnknownModeRows(Text));
        return;
    }
    std::wstring title = FormatText(Text(IDS_WIMD_FMT_TITLE_MODE).c_str(),
                                    WimDetailsModeName(inputs.mode, Text).c_str());
    ::SetWindowTextW(dialog, title.c_str());
    // A record read for the dialog lives only until the lists are filled.
    WimDetails read;
    // Points at the local record or straight into the search vector without copying, so that
    // vector must not change until both lists are filled.
    const WimDetails* record = &read;
    if (source.fromSearch)
        record = &search[source.searchIndex];
    else
        ReadWimDetails(inputs.mode, read, false, true, source.path);
    AddRows(details, WimDetailsRows(*record, Text));
    AddRows(programs, WimProgramRows(*record, Text));
}

}  // namespace

// The index serves both as the column's position and as its subitem number, so column 1 shows the
// texts AddRows sets with iSubItem 1.
void AddListColumn(HWND list, int index, unsigned text, int width) {
    std::wstring label = Text(text);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = label.data();
    column.iSubItem = index;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

WimDetailsDialogInputs& WimDetailsDialogState() {
    // Built on the first call and kept for the process, so an opener's values last until they are
    // overwritten.
    static WimDetailsDialogInputs inputs;
    return inputs;
}

std::vector<WimDetails>& WinRESearchRecords() {
    static std::vector<WimDetails> records;
    return records;
}

std::wstring& BootWimRequestPath() {
    static std::wstring path;
    return path;
}

INT_PTR CALLBACK WimDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseDetails(dialog);
            return TRUE;
        case WM_COMMAND:
            // The button's identifier becomes the result of ShowWimDetailsDialog. Escape and the
            // close box arrive as IDCANCEL too.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            // FALSE leaves the message to the dialog manager's default handling.
            return FALSE;
    }
}

INT_PTR ShowWimDetailsDialog(HMODULE module, HWND owner) {
    return ::DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_WIM_DETAILS), owner, WimDetailsDialogProc, 0);
}

}  // namespace qf
