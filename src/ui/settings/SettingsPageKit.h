// What the settings pages share: the sheet's flags for one opening, the
// check-box tables and their read and write, the page's help topic, Notepad
// runs and the script templates. Only the pages include this.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <span>
#include <string>

#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"
#include "ui/settings/SettingsRules.h"

namespace qf {

// One opening of the sheet; cleared before each.
struct SettingsSheetState {
    HWND sheet = nullptr;
    bool editSettingsFile = false;  // run Notepad on QFWinPE.ini after the sheet closed
    bool reopen = false;            // then show the sheet again
    std::wstring kitFolder;         // the Program Paths page's kit folder, for the Language page
    bool kitFolderEdited = false;   // kitFolder follows that page rather than the file
};
SettingsSheetState& SettingsSheet();

// A click on the link control, or Enter while it has the focus.
inline bool IsLinkClick(const NMHDR& header, int control) {
    return static_cast<int>(header.idFrom) == control && (header.code == NM_CLICK || header.code == NM_RETURN);
}

// A check box of QFWinPE.ini, with the schema's default and value rules;
// only boxes the user changed are written.
struct CheckSetting {
    int control;
    SettingId id;
};
void ReadChecks(HWND page, SettingsFile& file, std::span<const CheckSetting> checks);
void WriteChecks(HWND page, SettingsFile& file, std::span<const CheckSetting> checks);

// A check box of another file (QFLauncher.ini) with the page's own default.
struct CheckKey {
    int control;
    const wchar_t* section;
    const wchar_t* key;
    bool defaultTicked;
};
std::optional<std::wstring> ReadRaw(SettingsFile& file, const wchar_t* section, const wchar_t* key);
void ReadCheckKeys(HWND page, SettingsFile& file, std::span<const CheckKey> checks);
void WriteCheckKeys(HWND page, SettingsFile& file, std::span<const CheckKey> checks);

bool IsTicked(HWND page, int control);
void SetTicked(HWND page, int control, bool ticked);
std::wstring ControlText(HWND page, int control);
void ShowControl(HWND page, int control, bool shown);
void EnableControl(HWND page, int control, bool enabled);

// QFWinPE.ini, opened for reading (a file that cannot be opened reads as
// the defaults) or for writing (created when missing).
bool OpenSettingsForRead(SettingsFile& file);
bool OpenSettingsForWrite(SettingsFile& file);

// The configuration folder, <program folder>\config.
std::wstring ConfigFolder();

// Runs Notepad (by its full path) on file through the run-and-wait dialog.
void EditInNotepad(HWND owner, const std::wstring& file, const std::wstring& text);
// Edits one of the script files, offering to create it from its template
// when it is missing (No creates and runs nothing).
void EditScript(HWND page, ScriptTemplate which, const std::wstring& path);

// The page's help topic on the maker's web site.
void OpenPageHelp(HWND page, SettingsPage which);

// Fills a combo box with numbered texts first..first+count-1.
void FillCombo(HWND page, int control, unsigned firstText, int count);
int ComboSelection(HWND page, int control);
void SelectCombo(HWND page, int control, int entry);

// Page procedures.
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BuildOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScriptsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LauncherPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CvwPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PathsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The answer of a WM_NOTIFY handled by a page procedure.
inline INT_PTR NotifyResult(HWND page, LONG_PTR result) {
    ::SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace qf
