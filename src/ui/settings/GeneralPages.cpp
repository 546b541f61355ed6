// The General, Build Options, Language and Scripts pages: QFWinPE.ini keys
// only, read when the page is created and written when the sheet applies.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <shellapi.h>

#include <vector>

#include "core/BuildLog.h"
#include "core/WinHandles.h"
#include "process/DpiTable.h"
#include "process/ProcessState.h"
#include "process/TimeZones.h"
#include "res/SettingsIds.h"
#include "res/TextIds.h"
#include "ui/settings/SettingsPageKit.h"

namespace qf {
namespace {

// Runs four pages of a property sheet, each as a dialog procedure of the same shape: WM_INITDIALOG
// opens the settings file and fills the controls, PSN_APPLY opens it again and writes them back.
// Between those two moments the controls themselves hold the user's edits. Tables of CheckSetting
// pair check boxes with setting ids, so one table serves both loading and saving. SettingsSheet()
// carries what outlives or crosses a page: the General page leaves its request to edit the file
// there, and the Language page takes the kit folder from it. Helpers that enable, show or refill
// controls read the current control values, so they run after loading and again when those values
// may have changed.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// General ------------------------------------------------------------------

constexpr CheckSetting kGeneralChecks[] = {
    {IDC_GEN_IGNORE_WARNINGS, SettingId::IgnoreWarnings},
    {IDC_GEN_NO_USB_LIMIT, SettingId::NoUSBLimit},
    {IDC_GEN_WIN7_USB3, SettingId::Win7PEUSB3},
    {IDC_GEN_SKIP_WINRE_CHECK, SettingId::SkipWinREStatusCheck},
    {IDC_GEN_KEEP_BACKUPS, SettingId::KeepWinREBackups},
    {IDC_GEN_LOG, SettingId::Log},
    {IDC_GEN_LOG_RESET, SettingId::LogReset},
    {IDC_GEN_DISM_API, SettingId::UseDismAPI},
    {IDC_GEN_INSTALLED_DISM, SettingId::UseInstalledDism},
    {IDC_GEN_DISM_X64, SettingId::UseDismx64},
    {IDC_GEN_FORCE_UNSIGNED, SettingId::DismForceUnsigned},
    {IDC_GEN_DISM_SAVE_LOG, SettingId::DismSaveLog},
    {IDC_GEN_DISM_LOG_RESET, SettingId::DismLogReset},
    {IDC_GEN_PROMPT_RESTART, SettingId::BootWIMPromptRestart},
    {IDC_GEN_FORCE_RESTART, SettingId::BootWIMForceRestart},
    {IDC_GEN_IGNORE_DRIVE_TYPE, SettingId::BootWIMIgnoreDrvType},
    {IDC_GEN_MATCH_LETTERS, SettingId::BootWIMMatchDrvLetters},
};

// "Edit QFWinPE.ini": the sheet's OK applies every page and closes it; the
// sheet then runs Notepad and, with Shift held, opens again.
void AskToEditSettingsFile(HWND page) {
    // Sampled before the message box opens, because the user may let go of Shift while answering
    // it. GetKeyState sets the high bit for a pressed key, which makes the returned SHORT
    // negative.
    bool shiftAtClick = ::GetKeyState(VK_SHIFT) < 0;
    if (::MessageBoxW(page, Text(IDS_WIZ_ASK_EDIT_SETTINGS).c_str(),
                      Text(IDS_WIZ_CONFIRM_ACTION).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The flags are set only after a Yes, so any other answer leaves the sheet's state untouched.
    // They must be in place before the OK button is pressed, since they tell the sheet what to do
    // once it has closed.
    SettingsSheetState& sheet = SettingsSheet();
    sheet.editSettingsFile = true;
    // Shift counts if it was down at either moment, at the click on the link or when the question
    // was answered.
    sheet.reopen = shiftAtClick || ::GetKeyState(VK_SHIFT) < 0;
    // NB: posted; the pages apply after this returns.
    PropSheet_PressButton(::GetParent(page), PSBTN_OK);
}

}  // namespace

// A dialog procedure's own return value only says whether the message was handled. The answer to a
// notification has to reach the sheet separately, which is why PSN_APPLY ends in NotifyResult and
// not in a plain return of the code.
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SettingsFile file(Process().paths.settingsPath);
            OpenSettingsForRead(file);
            ReadChecks(page, file, kGeneralChecks);
            return TRUE;
        }
        case WM_NOTIFY: {
            // Every WM_NOTIFY structure begins with an NMHDR, so the code and sender can be tested
            // before the exact type is known.
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            if (header.code == PSN_APPLY) {
                SettingsFile file(Process().paths.settingsPath);
                // If the file cannot be opened for writing, no tick is stored, but the page still
                // answers PSNRET_NOERROR and so does not keep the sheet open.
                if (OpenSettingsForWrite(file)) WriteChecks(page, file, kGeneralChecks);
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::General);
                return TRUE;
            }
            if (IsLinkClick(header, IDC_GEN_EDIT_SETTINGS)) {
                AskToEditSettingsFile(page);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Build Options ----------------------------------------------------------

namespace {

// The build check boxes are split into several tables because ReadChecks and WriteChecks work on a
// whole table: the MBR box has to be skipped on its own, and the others take their turn between
// the combos. A new box needs an entry in one of these tables to be both loaded and saved.
constexpr CheckSetting kBuildChecksBeforeMbr[] = {
    {IDC_OPT_PAUSE_BUILD, SettingId::PauseBuild},
    {IDC_OPT_STARTNET, SettingId::UseStartnetCmd},
    {IDC_OPT_BOOT_PROMPT, SettingId::BootPrompt},
    {IDC_OPT_ADD_DRIVERS, SettingId::AddDrivers},
    {IDC_OPT_INSTALLED_DRIVERS, SettingId::AddInstalledDrivers},
    {IDC_OPT_OPTIMIZE, SettingId::OptimizeWIM},
};
constexpr CheckSetting kMbrCheck[] = {{IDC_OPT_MBR_RESET, SettingId::MBRReset}};
constexpr CheckSetting kBitlockerCheck[] = {{IDC_OPT_BITLOCKER, SettingId::AddBitlocker}};
constexpr CheckSetting kWifiExportCheck[] = {{IDC_OPT_WIFI_EXPORT, SettingId::WiFiExportProfiles}};
constexpr CheckSetting kWifiChecks[] = {
    {IDC_OPT_WIFI_CLEAR_TEXT, SettingId::WiFiExportClearText},
    {IDC_OPT_WIFI_CONNECT, SettingId::WiFiAutoConnect},
};
constexpr CheckSetting kMouseChecks[] = {
    {IDC_OPT_MOUSE_PRECISION, SettingId::MousePrecision},
    {IDC_OPT_MOUSE_SWAP, SettingId::MouseSwap},
};

// Bounds of the speed slider. The range is set before the position when the page is filled,
// because a trackbar forces a position into the range it has at that moment.
constexpr int kMouseSpeedMinimum = 1, kMouseSpeedMaximum = 20;
constexpr int kCursorTypes = 5, kCursorSizes = 9;

// MBR reset is offered only when the MBR reset tool ships in the program folder.
bool MbrToolPresent() {
    // One of the two files is enough. The disk is looked at on each call, both when the page is
    // filled and when it is applied.
    const std::wstring& folder = Process().paths.programFolder;
    return Exists(folder + L"\\mbr.exe") || Exists(folder + L"\\mbr64.exe");
}

// Set while the page writes one of the two tied resolution controls itself.
bool& ResolutionSync() {
    // One flag for the whole process, returned by reference so that callers assign to it directly.
    // This works because an edit control sends EN_CHANGE while SetDlgItemTextW is still running,
    // so the flag is true exactly when the page's own change is reported.
    static bool busy = false;
    return busy;
}

// The dependent controls are only disabled, not cleared; Apply still writes their values when
// export is off.
void UpdateWifiControls(HWND page) {
    bool on = IsTicked(page, IDC_OPT_WIFI_EXPORT);
    for (int control : {IDC_OPT_WIFI_TYPE, IDC_OPT_WIFI_CLEAR_TEXT, IDC_OPT_WIFI_CONNECT}) EnableControl(page, control, on);
}

// Fills each list before selecting in it, since an entry can be selected only once it exists. One
// open settings file serves all the reads.
void InitialiseBuildOptions(HWND page) {
    SettingsFile file(Process().paths.settingsPath);
    OpenSettingsForRead(file);
    ReadChecks(page, file, kBuildChecksBeforeMbr);
    bool mbr = MbrToolPresent();
    ShowControl(page, IDC_OPT_MBR_RESET, mbr);
    if (mbr) ReadChecks(page, file, kMbrCheck);
    ReadChecks(page, file, kBitlockerCheck);

    FillCombo(page, IDC_OPT_RESOLUTION_LIST, IDS_SET_RES_MAX, kResolutionEntries);
    std::wstring option = ReadSetting(file, SettingId::ScreenResolution).text;
    // Keeps the EN_CHANGE handler quiet while the saved text goes in; the matching list entry is
    // selected explicitly right after.
    ResolutionSync() = true;
    ::SetDlgItemTextW(page, IDC_OPT_RESOLUTION, option.c_str());
    ResolutionSync() = false;
    SelectCombo(page, IDC_OPT_RESOLUTION_LIST, ResolutionEntryOf(option));

    // Collects the values in the order the labels are added, so that position i here is entry i of
    // the combo. Apply turns the entry back into a value by the same position, so the combo must
    // keep insertion order and not sort.
    std::vector<int> dpiValues;
    for (const DpiChoice& choice : DpiChoices()) {
        ::SendDlgItemMessageW(page, IDC_OPT_DPI, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.label.c_str()));
        dpiValues.push_back(choice.value);
    }
    SelectCombo(page, IDC_OPT_DPI, EntryWithValue(dpiValues, ReadSetting(file, SettingId::ScreenDPI).number));

    // The default entry goes in first, which shifts the zones by one: zones[0] is entry 1 of the
    // combo, zones[1] is entry 2. TimeZoneEntryOf and StoredTimeZone convert between entries and
    // the saved number.
    std::wstring useDefault = Text(IDS_DPI_USE_DEFAULT);
    ::SendDlgItemMessageW(page, IDC_OPT_TIME_ZONE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(useDefault.c_str()));
    const std::vector<TimeZoneChoice>& zones = TimeZoneChoices();
    for (const TimeZoneChoice& zone : zones)
        ::SendDlgItemMessageW(page, IDC_OPT_TIME_ZONE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(zone.display.c_str()));
    SelectCombo(page, IDC_OPT_TIME_ZONE,
                TimeZoneEntryOf(ReadSetting(file, SettingId::TimeZone).number, static_cast<int>(zones.size())));

    ReadChecks(page, file, kWifiExportCheck);
    FillCombo(page, IDC_OPT_WIFI_TYPE, IDS_SET_WIFI_BOTH, 3);
    SelectCombo(page, IDC_OPT_WIFI_TYPE, ReadSetting(file, SettingId::WiFiExportType).number);
    ReadChecks(page, file, kWifiChecks);
    // Has to follow the loading of the export box, whose tick decides whether the other Wi-Fi
    // controls are enabled.
    UpdateWifiControls(page);

    ::SendDlgItemMessageW(page, IDC_OPT_MOUSE_SPEED, TBM_SETRANGE, TRUE,
                          MAKELPARAM(kMouseSpeedMinimum, kMouseSpeedMaximum));
    ::SendDlgItemMessageW(page, IDC_OPT_MOUSE_SPEED, TBM_SETPOS, TRUE, ReadSetting(file, SettingId::MouseSpeed).number);
    ReadChecks(page, file, kMouseChecks);
    FillCombo(page, IDC_OPT_CURSOR_TYPE, IDS_SET_CURSOR_DEFAULT, kCursorTypes);
    SelectCombo(page, IDC_OPT_CURSOR_TYPE, ReadSetting(file, SettingId::MouseCursorType).number);
    std::wstring format = Text(IDS_SET_FMT_CURSOR_SIZE);
    // Labels run from 100 (i = 0) in steps of 25 up to 300 (i = 8). What is saved is the entry's
    // index and not the size, so choosing 150 stores 2.
    for (int i = 0; i < kCursorSizes; ++i) {
        std::wstring size = FormatText(format.c_str(), 100 + 25 * i);
        ::SendDlgItemMessageW(page, IDC_OPT_CURSOR_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size.c_str()));
    }
    SelectCombo(page, IDC_OPT_CURSOR_SIZE, ReadSetting(file, SettingId::MouseCursorSize).number);
}

// Writes the page's settings in one go. When the file cannot be opened for writing it returns
// before touching any of them.
void ApplyBuildOptions(HWND page) {
    SettingsFile file(Process().paths.settingsPath);
    if (!OpenSettingsForWrite(file)) return;
    WriteChecks(page, file, kBuildChecksBeforeMbr);
    // Without the tool the box is hidden and was never loaded, so writing it would replace the
    // saved value with an unticked box. Skipping it leaves the key as it was.
    if (MbrToolPresent()) WriteChecks(page, file, kMbrCheck);
    WriteChecks(page, file, kBitlockerCheck);
    // The edit box is what counts; the list beside it is only a way to fill it, so a size that was
    // typed by hand is saved too.
    WriteSetting(file, SettingId::ScreenResolution, StoredResolution(ControlText(page, IDC_OPT_RESOLUTION)));
    int dpi = ComboSelection(page, IDC_OPT_DPI);
    const std::vector<DpiChoice>& choices = DpiChoices();
    // Saves the DPI value behind the entry, not its index. With nothing selected ComboSelection is
    // negative, and the range check then stores 0 instead of reading outside the vector.
    WriteSetting(file, SettingId::ScreenDPI,
                 std::to_wstring(dpi >= 0 && dpi < static_cast<int>(choices.size()) ? choices[dpi].value : 0));
    WriteSetting(file, SettingId::TimeZone, StoredTimeZone(ComboSelection(page, IDC_OPT_TIME_ZONE)));
    WriteChecks(page, file, kWifiExportCheck);
    int wifiType = ComboSelection(page, IDC_OPT_WIFI_TYPE);
    // Here the index itself is the setting. No selection gives a negative index, which is stored
    // as 0, the first entry; the cursor type and size below follow the same rule.
    WriteSetting(file, SettingId::WiFiExportType, std::to_wstring(wifiType < 0 ? 0 : wifiType));
    WriteChecks(page, file, kWifiChecks);
    int speed = static_cast<int>(::SendDlgItemMessageW(page, IDC_OPT_MOUSE_SPEED, TBM_GETPOS, 0, 0));
    WriteSetting(file, SettingId::MouseSpeed, std::to_wstring(speed));
    WriteChecks(page, file, kMouseChecks);
    int type = ComboSelection(page, IDC_OPT_CURSOR_TYPE), size = ComboSelection(page, IDC_OPT_CURSOR_SIZE);
    WriteSetting(file, SettingId::MouseCursorType, std::to_wstring(type < 0 ? 0 : type));
    WriteSetting(file, SettingId::MouseCursorSize, std::to_wstring(size < 0 ? 0 : size));
}

// Creates the folder first so that Explorer has something to show. The result of CreateDirectoryW
// is not checked, because it also fails in the ordinary case where the folder already exists.
void OpenDriversFolder(HWND page) {
    std::wstring folder = FormatText(L"%s\\Drivers", Process().paths.programFolder.c_str());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // By its full path: an explorer.exe in the program folder must not run.
    std::wstring explorer = Process().paths.windowsFolder + L"\\explorer.exe";
    // The quotes keep a path with spaces together as one argument.
    std::wstring argument = L"\"" + folder + L"\"";
    ::ShellExecuteW(page, L"open", explorer.c_str(), argument.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace

INT_PTR CALLBACK BuildOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialiseBuildOptions(page);
            return TRUE;
        case WM_COMMAND: {
            int control = LOWORD(wParam), code = HIWORD(wParam);
            // A choice in the list rewrites the edit box. The flag stops the EN_CHANGE this causes
            // from running the opposite branch and selecting in the list again.
            if (control == IDC_OPT_RESOLUTION_LIST && code == CBN_SELCHANGE && !ResolutionSync()) {
                std::wstring option = ResolutionOptionOf(ComboSelection(page, IDC_OPT_RESOLUTION_LIST));
                ResolutionSync() = true;
                ::SetDlgItemTextW(page, IDC_OPT_RESOLUTION, option.c_str());
                ResolutionSync() = false;
                return TRUE;
            }
            // Typing moves the list to the entry that matches the text. No flag is needed in this
            // direction, because a combo box sends CBN_SELCHANGE for the user's choice and not for
            // a selection made by the program.
            if (control == IDC_OPT_RESOLUTION && code == EN_CHANGE && !ResolutionSync()) {
                SelectCombo(page, IDC_OPT_RESOLUTION_LIST, ResolutionEntryOf(ControlText(page, IDC_OPT_RESOLUTION)));
                return TRUE;
            }
            if (control == IDC_OPT_WIFI_EXPORT && code == BN_CLICKED) {
                UpdateWifiControls(page);
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            if (header.code == PSN_APPLY) {
                ApplyBuildOptions(page);
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::BuildOptions);
                return TRUE;
            }
            if (IsLinkClick(header, IDC_OPT_EDIT_STARTNET)) {
                EditInNotepad(page, FormatText(L"%s\\startnet.cmd", ConfigFolder().c_str()),
                              Text(IDS_SET_EDITING_STARTNET));
                return TRUE;
            }
            if (IsLinkClick(header, IDC_OPT_DRIVERS_FOLDER)) {
                OpenDriversFolder(page);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Language ---------------------------------------------------------------

namespace {

// The language packs of a kit: the subfolders of its optional-components
// folder (ADK), else of its Windows PE feature packs folder (AIK).
std::vector<std::wstring> LanguagePacks(std::wstring kit) {
    // Takes the kit path by value because trailing backslashes are stripped from it: "D:\Kit\\"
    // becomes "D:\Kit" before the subfolders are appended.
    std::vector<std::wstring> names;
    while (!kit.empty() && kit.back() == L'\\') kit.pop_back();
    // Also reached when the path was nothing but backslashes. Going on with an empty kit would
    // search from the root of the current drive.
    if (kit.empty()) return names;
    std::wstring folder =
        kit + L"\\Assessment and Deployment Kit\\Windows Preinstallation Environment\\amd64\\WinPE_OCs";
    // The second folder is not tested: if it is missing as well, the search below finds nothing
    // and the list comes back empty. Both layouts are read from their amd64 branch only.
    if (!Exists(folder)) folder = kit + L"\\Tools\\PETools\\amd64\\WinPE_FPs";
    WIN32_FIND_DATAW found{};
    UniqueFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) return names;
    do {
        std::wstring name = found.cFileName;
        // Only directories count as packs, so loose files are passed over, as are the "." and ".."
        // entries that the search reports.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search.Get(), &found));
    return names;
}

// The text is saved and put back because CB_RESETCONTENT can clear the edit part of the combo
// along with its list. A pack name that the current kit does not contain therefore survives the
// refill.
void RefillLanguagePacks(HWND page) {
    const std::wstring& kit = SettingsSheet().kitFolder;
    // With no kit folder known, the list and the text stay as they are.
    if (kit.empty()) return;
    std::wstring text = ControlText(page, IDC_LANG_PACK);
    ::SendDlgItemMessageW(page, IDC_LANG_PACK, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& name : LanguagePacks(kit))
        ::SendDlgItemMessageW(page, IDC_LANG_PACK, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SetDlgItemTextW(page, IDC_LANG_PACK, text.c_str());
}

constexpr CheckSetting kFontCheck[] = {{IDC_LANG_FONTS, SettingId::AddFontSupport}};

}  // namespace

INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SettingsFile file(Process().paths.settingsPath);
            OpenSettingsForRead(file);
            ::SetDlgItemTextW(page, IDC_LANG_PACK, ReadSetting(file, SettingId::LanguagePack).text.c_str());
            ReadChecks(page, file, kFontCheck);
            ::SetDlgItemTextW(page, IDC_LANG_LOCALE, ReadSetting(file, SettingId::InputLocale).text.c_str());
            SettingsSheetState& sheet = SettingsSheet();
            // The saved folder is only a starting value. Once the folder has been marked as edited
            // in this sheet, reading the file here would overwrite the newer choice with the old
            // one.
            if (!sheet.kitFolderEdited) sheet.kitFolder = ReadSetting(file, SettingId::PathSource).text;
            return TRUE;
        }
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            // Sent each time the page comes to the front, not just the first time, so the list
            // follows a kit folder that was changed in the meantime. The answer 0 accepts the
            // activation.
            if (header.code == PSN_SETACTIVE) {
                RefillLanguagePacks(page);
                return NotifyResult(page, 0);
            }
            if (header.code == PSN_APPLY) {
                SettingsFile file(Process().paths.settingsPath);
                if (OpenSettingsForWrite(file)) {
                    // Saves the combo's text rather than an index, so the setting does not depend
                    // on which packs the list happened to hold.
                    WriteSetting(file, SettingId::LanguagePack, ControlText(page, IDC_LANG_PACK));
                    WriteChecks(page, file, kFontCheck);
                    WriteSetting(file, SettingId::InputLocale, ControlText(page, IDC_LANG_LOCALE));
                }
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::Language);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Scripts ----------------------------------------------------------------

namespace {

constexpr CheckSetting kScriptChecks[] = {
    {IDC_SCR_INIT, SettingId::InitScript},        {IDC_SCR_INIT_HIDE, SettingId::InitScriptHide},
    {IDC_SCR_RUN, SettingId::RunScript},          {IDC_SCR_RUN_HIDE, SettingId::RunScriptHide},
    {IDC_SCR_BUILD, SettingId::BuildScript},      {IDC_SCR_BUILD_HIDE, SettingId::BuildScriptHide},
    {IDC_SCR_BUILD_LOG, SettingId::BuildScriptLog},
};

// Hidden boxes keep their ticks and are written all the same.
void UpdateScriptControls(HWND page) {
    // Works out the visibility of all four dependent controls afresh from the current ticks, so it
    // can be called at any time and in any state.
    ScriptVisibility shown = ScriptControlsShown(IsTicked(page, IDC_SCR_INIT), IsTicked(page, IDC_SCR_RUN),
                                                 IsTicked(page, IDC_SCR_BUILD), IsTicked(page, IDC_SCR_BUILD_HIDE));
    ShowControl(page, IDC_SCR_INIT_HIDE, shown.initHide);
    ShowControl(page, IDC_SCR_RUN_HIDE, shown.runHide);
    ShowControl(page, IDC_SCR_BUILD_HIDE, shown.buildHide);
    ShowControl(page, IDC_SCR_BUILD_LOG, shown.buildLog);
}

}  // namespace

INT_PTR CALLBACK ScriptsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SettingsFile file(Process().paths.settingsPath);
            OpenSettingsForRead(file);
            ReadChecks(page, file, kScriptChecks);
            // Must come after ReadChecks, as it decides from the ticks just loaded.
            UpdateScriptControls(page);
            return TRUE;
        }
        case WM_COMMAND:
            // There is no test of the control's id: a click on any button of the page recomputes
            // everything, which does no harm when nothing relevant changed.
            if (HIWORD(wParam) == BN_CLICKED) {
                UpdateScriptControls(page);
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            if (header.code == PSN_APPLY) {
                SettingsFile file(Process().paths.settingsPath);
                if (OpenSettingsForWrite(file)) WriteChecks(page, file, kScriptChecks);
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::Scripts);
                return TRUE;
            }
            // Ties each link to its script template, so another script link needs only a new row
            // here.
            static const struct {
                int link;
                ScriptTemplate script;
            } kLinks[] = {{IDC_SCR_EDIT_INIT, ScriptTemplate::Init},
                          {IDC_SCR_EDIT_RUN, ScriptTemplate::Run},
                          {IDC_SCR_EDIT_BUILD, ScriptTemplate::Build}};
            for (const auto& link : kLinks) {
                if (IsLinkClick(header, link.link)) {
                    // The same template value selects both the file name in the configuration
                    // folder and the script handed to the editor, so the two cannot drift apart.
                    EditScript(page, link.script, ConfigFolder() + L"\\" + ScriptFileName(link.script));
                    return TRUE;
                }
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

}  // namespace qf
