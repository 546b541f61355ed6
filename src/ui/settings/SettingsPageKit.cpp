/*
 * Moves values between the settings files and the dialog controls of the settings pages, and opens
 * the settings file and script files in Notepad. A page ticks its boxes with ReadChecks or
 * ReadCheckKeys and stores them with the matching write function. WriteChecks depends on an
 * earlier ReadChecks over the same boxes, because it compares against a mark left in each box's
 * window data. How a stored text becomes a tick, and the script templates, come from
 * SettingsRules. The flags in SettingsSheet() are shared between the pages and OpenSettings.
 */
#include "ui/settings/SettingsPageKit.h"

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "process/ProcessState.h"
#include "process/SystemTools.h"
#include "res/TextIds.h"
#include "ui/SmallDialogs.h"

namespace qf {

// The single state object, built at the first call. OpenSettings clears it by assignment, so
// references already held stay valid and see the cleared values.
SettingsSheetState& SettingsSheet() {
    static SettingsSheetState state;
    return state;
}

bool IsTicked(HWND page, int control) { return ::IsDlgButtonChecked(page, control) == BST_CHECKED; }

void SetTicked(HWND page, int control, bool ticked) {
    ::CheckDlgButton(page, control, ticked ? BST_CHECKED : BST_UNCHECKED);
}

std::wstring ControlText(HWND page, int control) {
    HWND item = ::GetDlgItem(page, control);
    int length = item ? ::GetWindowTextLengthW(item) : 0;
    if (length <= 0) return {};
    // The extra character is room for the terminating null, which the limit given to
    // GetWindowTextW includes: a length of 5 needs 6 for both.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(item, text.data(), length + 1);
    // The reported length may be larger than the text really copied, so the string is cut to the
    // copied count, which also drops the null.
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void ShowControl(HWND page, int control, bool shown) {
    if (HWND item = ::GetDlgItem(page, control)) ::ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

void EnableControl(HWND page, int control, bool enabled) {
    if (HWND item = ::GetDlgItem(page, control)) ::EnableWindow(item, enabled ? TRUE : FALSE);
}

// The tick a box showed when it was read, kept in the box (1 unticked,
// 2 ticked), so that an untouched box leaves its key as the file has it: a
// key the file lacks keeps reading as its default without being added.
void ReadChecks(HWND page, SettingsFile& file, std::span<const CheckSetting> checks) {
    for (const CheckSetting& check : checks) {
        bool ticked = ReadSetting(file, check.id).number != 0;
        SetTicked(page, check.control, ticked);
        // Neither mark is 0, the value a window's user data starts with, so a box that ReadChecks
        // never saw cannot look unchanged.
        if (HWND box = ::GetDlgItem(page, check.control)) ::SetWindowLongPtrW(box, GWLP_USERDATA, ticked ? 2 : 1);
    }
}

void WriteChecks(HWND page, SettingsFile& file, std::span<const CheckSetting> checks) {
    for (const CheckSetting& check : checks) {
        bool ticked = IsTicked(page, check.control);
        HWND box = ::GetDlgItem(page, check.control);
        // A box read as ticked holds 2. Unticked now, it is compared with 1 and written as "0";
        // ticked again before the write, it matches 2 and is skipped. The mark is not renewed here
        // and still describes the last ReadChecks.
        if (box != nullptr && ::GetWindowLongPtrW(box, GWLP_USERDATA) == (ticked ? 2 : 1)) continue;
        WriteSetting(file, check.id, CheckBoxStores(ticked));
    }
}

// A closed file, a failed read and an empty value all give nothing, so a caller falls back to its
// default in each case.
std::optional<std::wstring> ReadRaw(SettingsFile& file, const wchar_t* section, const wchar_t* key) {
    std::wstring value;
    if (!file.IsOpen() || !file.Read(section, key, value) || value.empty()) return std::nullopt;
    return value;
}

void ReadCheckKeys(HWND page, SettingsFile& file, std::span<const CheckKey> checks) {
    for (const CheckKey& check : checks)
        SetTicked(page, check.control, CheckBoxShows(ReadRaw(file, check.section, check.key), check.defaultTicked));
}

// Keeps no mark as WriteChecks does: each listed key is written, so a default that was only shown
// becomes a stored value.
void WriteCheckKeys(HWND page, SettingsFile& file, std::span<const CheckKey> checks) {
    for (const CheckKey& check : checks)
        file.Write(check.section, check.key, CheckBoxStores(IsTicked(page, check.control)));
}

bool OpenSettingsForRead(SettingsFile& file) { return file.Open(false); }
bool OpenSettingsForWrite(SettingsFile& file) { return file.Open(true); }

std::wstring ConfigFolder() {
    const ProgramPaths& paths = Process().paths;
    return paths.configFolder.empty() ? paths.programFolder + L"\\config" : paths.configFolder;
}

void EditInNotepad(HWND owner, const std::wstring& file, const std::wstring& text) {
    // The quotes keep a path with spaces together as one argument.
    std::wstring command =
        SystemToolCommandLine(SystemToolPath(L"notepad.exe"), FormatText(L"\"%s\"", file.c_str()));
    RunAndWait(owner, Text(IDS_WIZ_PROGRAM_PAUSED), text, command);
}

void EditScript(HWND page, ScriptTemplate which, const std::wstring& path) {
    const wchar_t* name = ScriptFileName(which);
    // Only a missing script leads to the question; an existing one is opened with its content
    // untouched.
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::wstring question = FormatText(Text(IDS_SET_FMT_ASK_CREATE_SCRIPT).c_str(), name);
        std::wstring caption = FormatText(Text(IDS_SET_FMT_CREATE_SCRIPT).c_str(), name);
        if (::MessageBoxW(page, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // CreateDirectoryW makes one level at a time, so ISO must come before QFData. For a folder
        // that already exists the call fails and changes nothing.
        if (which == ScriptTemplate::Autorun) {
            // <config>\ISO\QFData\autorun.cmd: both folders may be missing.
            std::wstring iso = ConfigFolder() + L"\\ISO";
            ::CreateDirectoryW(iso.c_str(), nullptr);
            ::CreateDirectoryW((iso + L"\\QFData").c_str(), nullptr);
        }
        WriteBuildText(path, ScriptTemplateText(which, Text));
    }
    EditInNotepad(page, path, FormatText(Text(IDS_SET_FMT_EDITING_SCRIPT).c_str(), name));
}

void OpenPageHelp(HWND page, SettingsPage which) {
    OpenWebAddress(page, WebSiteAddress() + SettingsHelpPath(which));
}

// The text numbers must be consecutive. Entries are appended without clearing the box, so a second
// call would list them twice.
void FillCombo(HWND page, int control, unsigned firstText, int count) {
    for (int i = 0; i < count; ++i) {
        std::wstring text = Text(firstText + static_cast<unsigned>(i));
        ::SendDlgItemMessageW(page, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

int ComboSelection(HWND page, int control) {
    LRESULT at = ::SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? -1 : static_cast<int>(at);
}

// An entry of -1 clears the selection, so the "not found" result of the lookups in SettingsRules
// can be passed straight in.
void SelectCombo(HWND page, int control, int entry) {
    ::SendDlgItemMessageW(page, control, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

}  // namespace qf
