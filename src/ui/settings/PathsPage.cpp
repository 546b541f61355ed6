// The Program Paths page: the programs' folders with their versions (read
// by the paths worker, one label after another), the WinRE source and the
// selected WinRE WIM.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <memory>

#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/WorkerSlots.h"
#include "discovery/DeploymentKit.h"
#include "discovery/FileVersion.h"
#include "discovery/InstalledWinRE.h"
#include "discovery/SiblingPrograms.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/SettingsIds.h"
#include "res/TextIds.h"
#include "ui/SmallDialogs.h"
#include "ui/settings/SettingsPageKit.h"
#include "ui/settings/SettingsSheet.h"
#include "winre/WimDetails.h"
#include "winre/Suitability.h"
#include "winre/WimDetailsDialog.h"

namespace qf {
namespace {

// wParam: the label's number (1 Corvane ... 5 the selected WIM).
constexpr UINT kLabelMessage = WM_APP + 4;
// Labels are numbered from 1, so arrays indexed by label have one entry more and leave entry 0
// unused.
constexpr int kLabelCount = 5;
constexpr int kLabelControls[kLabelCount + 1] = {0,
                                                 IDC_PTH_CORVANE_VERSION,
                                                 IDC_PTH_VARNUM_VERSION,
                                                 IDC_PTH_KIT_VERSION,
                                                 IDC_PTH_INSTALLED_VERSION,
                                                 IDC_PTH_SELECTED_VERSION};

// Written by the worker before it posts a label's number; the page reads
// the entry when the message arrives.
struct PathLabels {
    // An entry belongs to the worker until its number is posted and to the page from then on;
    // writing it after the post would let both threads touch the same string.
    std::wstring texts[kLabelCount + 1];
    std::wstring installedWim;  // before label 4: the installed WinRE's path, or empty
};
// Static rather than part of the page, because closing the sheet doesn't wait for the worker: a
// run that is still reading a WIM needs a place to write its label after the window is gone.
PathLabels& Labels() {
    static PathLabels labels;
    return labels;
}

// A copy of everything the worker needs from the page and the settings, taken on the page's
// thread, so the worker never has to ask a control. Ownership passes to the worker once it has
// started.
struct PathsRequest {
    std::wstring corvane, varnum, kit, selectedWim;
    bool skipWinRECheck = false;
    bool useDismx64 = false;
};

// A missing file and a file without a readable version give the same text. Called by the worker
// and, for typed folders, directly by the page.
std::wstring ProgramVersionLabel(const std::wstring& file) {
    FileVersion version;
    if (!FileExists(file) || !ReadFileVersion(file, version, false)) return Text(IDS_SET_NOT_FOUND);
    return FileVersionText(version);
}

std::wstring KitLabelText(const DeploymentKit& kit, bool found) {
    // Either part, the ADK's DISM or the WinPE add-on, is enough to count as present; KitLabelOf
    // weighs that against the result of the search.
    switch (KitLabelOf(found, kit.adkDismPresent || kit.winPEAddOnPresent)) {
        case KitLabel::Found:
            return FormatText(Text(IDS_SET_FMT_KIT).c_str(), kit.kitName.c_str(),
                              FileVersionText(kit.kitVersion).c_str());
        case KitLabel::Incomplete: return Text(IDS_SET_KIT_INCOMPLETE);
        default: return Text(IDS_SET_NOT_FOUND);
    }
}

// Tells a missing file from one whose details couldn't be read. The mode says whether the
// installed WinRE or the selected source is meant.
std::wstring WimVersionLabel(int mode, const std::wstring& path) {
    if (!FileExists(path)) return Text(IDS_SET_WIM_NOT_FOUND);
    WimDetails details;
    ReadWimDetails(mode, details, true, false, path);
    return details.informationLoaded ? details.versionText : Text(IDS_SET_WIM_ERROR);
}

// Fills the labels in the order of their numbers and posts each as soon as it is ready, so a slow
// WIM at step 4 or 5 doesn't hold back the program versions.
void PathsWorker(WorkerState& state) {
    // Takes ownership at once, so the request is freed on each way out, a cancelled run included.
    std::unique_ptr<PathsRequest> request(static_cast<PathsRequest*>(state.parameter));
    PathLabels& labels = Labels();
    // The text is stored before the message is posted; the other way round the page could read the
    // old entry.
    auto post = [&](int number, std::wstring text) {
        labels.texts[number] = std::move(text);
        ::PostMessageW(state.window, kLabelMessage, static_cast<WPARAM>(number), 0);
    };
    // Cancelling is noticed only between steps. A WIM read that has begun runs to its end, and
    // whoever stops the worker waits for it.
    for (int step = 1; step <= kLabelCount && request && !state.CancelRequested(); ++step) {
        switch (step) {
            case 1: {
                std::wstring folder = request->corvane;
                // An empty field means the program is to be searched for. The search leaves its
                // result in Located(), where RefreshProgramLabel finds it later if the user clears
                // the field.
                if (folder.empty()) {
                    LocateCorvane();
                    folder = Located().corvane;
                }
                post(1, ProgramVersionLabel(folder + L"\\corvanew.exe"));
                break;
            }
            case 2: {
                std::wstring folder = request->varnum;
                if (folder.empty()) {
                    LocateVarnum();
                    folder = Located().varnum;
                }
                post(2, ProgramVersionLabel(folder + L"\\win\\varnumw.exe"));
                break;
            }
            case 3: {
                DeploymentKit kit;
                bool found = DiscoverKit(kit, request->kit, false, request->useDismx64);
                post(3, KitLabelText(kit, found));
                break;
            }
            case 4: {
                if (request->skipWinRECheck) {
                    // Cleared before label 4 is posted, since the page copies the path when that
                    // message arrives. ShowDetails then finds no installed WIM to open.
                    labels.installedWim.clear();
                    post(4, Text(IDS_SET_WIM_NOT_CHECKED));
                    break;
                }
                LocateInstalledWinRE(true);
                const InstalledWinRE& winre = InstalledWinREState();
                // Folder and file name are joined with a backslash here, and ShowDetails relies on
                // it when it splits the path again. An empty file name means none was found.
                labels.installedWim = winre.fileName.empty() ? std::wstring()
                                                             : winre.locatedFolder + L"\\" + winre.fileName;
                post(4, labels.installedWim.empty() ? Text(IDS_SET_WIM_NOT_FOUND)
                                                    : WimVersionLabel(kWimDetailsInstalledWinRE, labels.installedWim));
                break;
            }
            default:
                post(5, request->selectedWim.empty() ? Text(IDS_SET_WIM_NO_FILE)
                                                     : WimVersionLabel(kWimDetailsWinRESource, request->selectedWim));
                break;
        }
    }
    // Posted after a cancelled run as well, since it stands outside the loop.
    PostNote(state, ProgressNote::Finished(std::wstring(), 0));
}

// Ties a folder's edit field, Browse button, folder dialog and setting together. Loading, applying
// and browsing all loop over the rows, so a new folder needs just a row here, plus a label step if
// it is to show a version.
struct FolderRow {
    int edit;
    int browse;
    int kind;
    SettingId id;
};
constexpr FolderRow kFolders[] = {
    {IDC_PTH_CORVANE, IDC_PTH_CORVANE_BROWSE, kFolderCorvane, SettingId::PathCVW},
    {IDC_PTH_OSTRANE, IDC_PTH_OSTRANE_BROWSE, kFolderOstrane, SettingId::PathOstrane},
    {IDC_PTH_VARNUM, IDC_PTH_VARNUM_BROWSE, kFolderVarnum, SettingId::PathVarnum},
    {IDC_PTH_KIT, IDC_PTH_KIT_BROWSE, kFolderKit, SettingId::PathSource},
};
constexpr CheckSetting kAllowCheck[] = {{IDC_PTH_ALLOW_REPLACE, SettingId::AllowUserWIMReplaceWinRE}};
// Usable only while the selected WIM is the source; UpdateSourceControls switches them together.
constexpr int kSelectedWimControls[] = {IDC_PTH_WIM, IDC_PTH_WIM_BROWSE, IDC_PTH_BOOT_FILES, IDC_PTH_ALLOW_REPLACE};
constexpr int kBootFileEntries = 4;
// Neither may be 0, because TrackPopupMenu returns 0 when the menu is closed without a choice.
constexpr UINT kMenuBackup = 1, kMenuExtract = 2;

struct PathsPageState {
    // Set while the fields are filled from the settings. Setting an edit field's text sends
    // EN_CHANGE, which would otherwise refresh labels and mark the kit folder as edited.
    bool loading = false;
    // The page's own copy, taken when label 4 arrives, so ShowDetails doesn't read a string that a
    // later run may be writing.
    std::wstring installedWim;  // from label 4 on
};
PathsPageState& Paths() {
    static PathsPageState state;
    return state;
}

bool Selected(HWND page) { return IsTicked(page, IDC_PTH_SELECTED); }

// Also switches the text of the details link, which opens the selected or the installed WIM
// according to the same radio button.
void UpdateSourceControls(HWND page) {
    bool selected = Selected(page);
    for (int control : kSelectedWimControls) EnableControl(page, control, selected);
    ::SetDlgItemTextW(page, IDC_PTH_DETAILS,
                      Text(selected ? IDS_SET_LINK_SELECTED_DETAILS : IDS_SET_LINK_INSTALLED_DETAILS).c_str());
}

void StartPathsWorker(HWND page) {
    BackgroundWorker& worker = Workers().paths;
    // A run of an earlier opening may still read a slow WIM: while it runs
    // Bind and Start would be ignored and the labels stay "Checking...".
    worker.Stop();
    // Read from the fields as they stand, applied or not; the two options below come from the
    // settings file.
    auto request = std::make_unique<PathsRequest>();
    request->corvane = ControlText(page, IDC_PTH_CORVANE);
    request->varnum = ControlText(page, IDC_PTH_VARNUM);
    request->kit = ControlText(page, IDC_PTH_KIT);
    request->selectedWim = ControlText(page, IDC_PTH_WIM);
    SettingsFile file(Process().paths.settingsPath);
    OpenSettingsForRead(file);
    request->skipWinRECheck = ReadSetting(file, SettingId::SkipWinREStatusCheck).number != 0;
    request->useDismx64 = ReadSetting(file, SettingId::UseDismx64).number != 0;
    worker.Bind(page);
    worker.SetParameter(request.get());
    // The request is given up only after a successful start. Otherwise the unique_ptr still frees
    // it, and the parameter is cleared so the worker isn't left with a dangling pointer.
    if (worker.Start(PathsWorker)) request.release();
    else worker.SetParameter(nullptr);
}

// The order matters: the fields are filled with loading set, the labels get their waiting text,
// and the worker starts last, because it takes its request from the filled fields and its results
// replace that text.
void InitialisePaths(HWND page) {
    PathsPageState& state = Paths();
    state = PathsPageState{};
    state.loading = true;
    SettingsFile file(Process().paths.settingsPath);
    OpenSettingsForRead(file);
    for (const FolderRow& row : kFolders)
        ::SetDlgItemTextW(page, row.edit, ReadSetting(file, row.id).text.c_str());
    // Only the number 1 means the selected WIM; any other value falls back to the installed WinRE.
    bool selected = ReadSetting(file, SettingId::WinRESource).number == 1;
    ::CheckRadioButton(page, IDC_PTH_INSTALLED, IDC_PTH_SELECTED, selected ? IDC_PTH_SELECTED : IDC_PTH_INSTALLED);
    ::SetDlgItemTextW(page, IDC_PTH_WIM, ReadSetting(file, SettingId::PathWinRESourceWIM).text.c_str());
    FillCombo(page, IDC_PTH_BOOT_FILES, IDS_SET_BOOT_FILES_AUTO, kBootFileEntries);
    SelectCombo(page, IDC_PTH_BOOT_FILES, ReadSetting(file, SettingId::WinREBootFiles).number);
    ReadChecks(page, file, kAllowCheck);
    std::wstring checking = Text(IDS_SET_CHECKING);
    for (int n = 1; n <= kLabelCount; ++n) ::SetDlgItemTextW(page, kLabelControls[n], checking.c_str());
    ShowControl(page, IDC_PTH_CHECK_PATH, false);
    UpdateSourceControls(page);
    SettingsSheetState& sheet = SettingsSheet();
    // Other code can read the kit folder from the sheet's state. One the user has already edited
    // there isn't overwritten with the stored path.
    if (!sheet.kitFolderEdited) sheet.kitFolder = ControlText(page, IDC_PTH_KIT);
    state.loading = false;
    StartPathsWorker(page);
}

// Writes the fields as they are, with no check of the folders. If the settings can't be opened for
// writing, nothing is stored.
void ApplyPaths(HWND page) {
    SettingsFile file(Process().paths.settingsPath);
    if (!OpenSettingsForWrite(file)) return;
    for (const FolderRow& row : kFolders) WriteSetting(file, row.id, ControlText(page, row.edit));
    WriteSetting(file, SettingId::WinRESource, Selected(page) ? L"1" : L"0");
    WriteSetting(file, SettingId::PathWinRESourceWIM, ControlText(page, IDC_PTH_WIM));
    int bootFiles = ComboSelection(page, IDC_PTH_BOOT_FILES);
    // With no entry selected the number is negative and 0, the first entry, is stored.
    WriteSetting(file, SettingId::WinREBootFiles, std::to_wstring(bootFiles < 0 ? 0 : bootFiles));
    WriteChecks(page, file, kAllowCheck);
}

// A typed Corvane or Varnum folder shows its program's version at once.
void RefreshProgramLabel(HWND page, int edit) {
    bool corvane = edit == IDC_PTH_CORVANE;
    std::wstring folder = ControlText(page, edit);
    if (folder.empty()) {
        if (Workers().paths.IsRunning()) return;  // the worker locates it and fills the label
        // With the worker idle, the folder found by its last search is used, so clearing the field
        // shows the located program again without a new search.
        folder = corvane ? Located().corvane : Located().varnum;
    }
    // The same paths below the folder as in steps 1 and 2 of the worker; the two places have to
    // change together or the label would depend on who filled it.
    std::wstring label = ProgramVersionLabel(folder + (corvane ? L"\\corvanew.exe" : L"\\win\\varnumw.exe"));
    ::SetDlgItemTextW(page, corvane ? IDC_PTH_CORVANE_VERSION : IDC_PTH_VARNUM_VERSION, label.c_str());
}

// Runs on the page's thread and only on the link, whereas typing a kit folder merely sets the
// label to unknown. The field's current text is searched, applied or not.
void CheckKitPath(HWND page) {
    DeploymentKit kit;
    SettingsFile file(Process().paths.settingsPath);
    OpenSettingsForRead(file);
    bool found = DiscoverKit(kit, ControlText(page, IDC_PTH_KIT), false, ReadSetting(file, SettingId::UseDismx64).number != 0);
    ::SetDlgItemTextW(page, IDC_PTH_KIT_VERSION, KitLabelText(kit, found).c_str());
    ::SetFocus(::GetDlgItem(page, IDC_PTH_KIT));
}

void ShowDetails(HWND page) {
    bool selected = Selected(page);
    // The installed path is known only once label 4 has arrived. Before that, or when the check is
    // skipped, it is empty and the message below appears instead of the dialog.
    std::wstring path = selected ? ControlText(page, IDC_PTH_WIM) : Paths().installedWim;
    if (path.empty()) {
        ::MessageBoxW(page, Text(selected ? IDS_SET_NO_WIM_SELECTED : IDS_SET_INSTALLED_NOT_FOUND).c_str(),
                      Text(IDS_PROGRAM_NAME).c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The dialog reads its WIM from the primary configuration; the page's
    // unapplied choice is lent to it for the time it is open.
    BuildConfig& config = PrimaryBuildConfig();
    // All three values are saved and put back, though each branch changes only its own, so the
    // restoring code needs no condition.
    std::wstring savedWim = config.selectedWim, savedFolder = config.winreLocationText,
                 savedFile = config.winreFileName;
    if (selected) {
        config.selectedWim = path;
    } else {
        // Splits at the last backslash: C:\Images\winre.wim gives the folder C:\Images and the
        // name winre.wim. The worker's joined path always contains one.
        size_t slash = path.rfind(L'\\');
        config.winreLocationText = path.substr(0, slash);
        config.winreFileName = path.substr(slash + 1);
    }
    WimDetailsDialogState().mode = selected ? kWimDetailsWinRESource : kWimDetailsInstalledWinRE;
    ShowWimDetailsDialog(ResourceModule(RT_DIALOG, IDD_WIM_DETAILS), page);
    // Correct only because the dialog has closed by now; otherwise it would lose its WIM while
    // still showing it.
    config.selectedWim = savedWim;
    config.winreLocationText = savedFolder;
    config.winreFileName = savedFile;
}

// The field changes only after the file was chosen, read and accepted, so a cancelled dialog or a
// refused WIM leaves the former path and its label in place.
void ChooseWim(HWND page, int kind) {
    std::wstring path;
    if (!OpenFileOfKind(page, kind, path) || path.empty()) return;
    WimDetails details;
    ReadWimDetails(kWimDetailsWinRESource, details, false, true, path);
    if (!CheckSelectedWim(page, details, nullptr)) return;  // its questions and errors are its own
    ::SetDlgItemTextW(page, IDC_PTH_WIM, path.c_str());
    // Uses the details already read for the check, so the WIM isn't opened a second time and the
    // worker isn't needed.
    std::wstring label = details.informationLoaded ? details.versionText : Text(IDS_SET_WIM_ERROR);
    ::SetDlgItemTextW(page, IDC_PTH_SELECTED_VERSION, label.c_str());
}

// The split button's menu: the program's own WIM folders that exist.
void ChooseWimFromMenu(HWND page) {
    const std::wstring& program = Process().paths.programFolder;
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return;
    if (PathExists(program + L"\\WinRE_Backup")) ::AppendMenuW(menu, MF_STRING, kMenuBackup, L"WinRE_Backup");
    if (PathExists(program + L"\\Extract_WinRE")) ::AppendMenuW(menu, MF_STRING, kMenuExtract, L"Extract_WinRE");
    UINT chosen = 0;
    // With neither folder present the menu is empty and isn't shown; chosen stays 0 and nothing
    // happens.
    if (::GetMenuItemCount(menu) > 0) {
        RECT button{};
        ::GetWindowRect(::GetDlgItem(page, IDC_PTH_WIM_BROWSE), &button);
        // TPM_RETURNCMD hands the choice back as the return value instead of sending WM_COMMAND,
        // so the menu's small ids can't be mistaken for controls in OnCommand.
        chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, button.left,
                                                    button.bottom, 0, page, nullptr));
    }
    ::DestroyMenu(menu);
    if (chosen == kMenuBackup) ChooseWim(page, kFileWinReBackup);
    if (chosen == kMenuExtract) ChooseWim(page, kFileWinReExtract);
}

void ConfirmAllowReplace(HWND page) {
    // The box has already changed when this runs, so only ticking it asks; unticking passes
    // without a question.
    if (!IsTicked(page, IDC_PTH_ALLOW_REPLACE)) return;
    std::wstring text = Text(IDS_SET_ALLOW_REPLACE_1) + L"\n\n" + Text(IDS_SET_ALLOW_REPLACE_2) +
                        L"\n\n" + Text(IDS_SET_ALLOW_REPLACE_3);
    // No is the default button, and any answer but Yes takes the tick back.
    if (::MessageBoxW(page, text.c_str(), Text(IDS_WIZ_CONFIRM).c_str(),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        SetTicked(page, IDC_PTH_ALLOW_REPLACE, false);
}

// Returns whether the command was handled, which the page procedure passes on as its result.
bool OnCommand(HWND page, int control, int code) {
    if (code == EN_CHANGE) {
        // Nothing may react to the texts set by InitialisePaths; the worker supplies their labels.
        if (Paths().loading) return false;
        if (control == IDC_PTH_CORVANE || control == IDC_PTH_VARNUM) {
            RefreshProgramLabel(page, control);
            return true;
        }
        // The old version no longer fits the typed path, so it is replaced by unknown and the
        // check link appears. The sheet gets each change at once, before anything is applied.
        if (control == IDC_PTH_KIT) {
            ::SetDlgItemTextW(page, IDC_PTH_KIT_VERSION, Text(IDS_KIT_UNKNOWN).c_str());
            ShowControl(page, IDC_PTH_CHECK_PATH, true);
            SettingsSheetState& sheet = SettingsSheet();
            sheet.kitFolder = ControlText(page, IDC_PTH_KIT);
            sheet.kitFolderEdited = true;
            return true;
        }
        return false;
    }
    if (code != BN_CLICKED) return false;
    for (const FolderRow& row : kFolders) {
        if (control != row.browse) continue;
        std::wstring folder = BrowseForFolder(row.kind, page, ControlText(page, row.edit));
        // Setting the text sends EN_CHANGE, so a folder chosen here goes through the same branches
        // above as a typed one and needs no refresh of its own.
        if (!folder.empty()) ::SetDlgItemTextW(page, row.edit, folder.c_str());
        return true;
    }
    switch (control) {
        case IDC_PTH_INSTALLED:
        case IDC_PTH_SELECTED: UpdateSourceControls(page); return true;
        case IDC_PTH_WIM_BROWSE: ChooseWim(page, kFileWinReWim); return true;
        case IDC_PTH_ALLOW_REPLACE: ConfirmAllowReplace(page); return true;
        default: return false;
    }
}

}  // namespace

INT_PTR CALLBACK PathsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            InitialisePaths(page);
            return TRUE;
        case kLabelMessage: {
            int number = static_cast<int>(wParam);
            // The number indexes fixed arrays of kLabelCount + 1 entries, so only 1 to 5 may pass.
            if (number < 1 || number > kLabelCount) return TRUE;
            if (number == 4) {
                // Copied with the label's arrival, when the worker has finished writing the path.
                Paths().installedWim = Labels().installedWim;
            }
            ::SetDlgItemTextW(page, kLabelControls[number], Labels().texts[number].c_str());
            return TRUE;
        }
        case kNoteMessage:
            TakeNote(wParam);  // the worker's finished note; the thread is collected on the next start
            Workers().paths.IsRunning();
            return TRUE;
        case WM_COMMAND:
            return OnCommand(page, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
            if (header.code == PSN_APPLY) {
                ApplyPaths(page);
                return NotifyResult(page, PSNRET_NOERROR);
            }
            if (header.code == PSN_HELP) {
                OpenPageHelp(page, SettingsPage::ProgramPaths);
                return TRUE;
            }
            // The arrow part of the split button opens the menu; a click on its main part arrives
            // as BN_CLICKED and opens the file dialog directly.
            if (header.code == BCN_DROPDOWN && header.idFrom == IDC_PTH_WIM_BROWSE) {
                ChooseWimFromMenu(page);
                return TRUE;
            }
            if (IsLinkClick(header, IDC_PTH_CHECK_PATH)) {
                CheckKitPath(page);
                return TRUE;
            }
            if (IsLinkClick(header, IDC_PTH_DETAILS)) {
                ShowDetails(page);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The sheet closes without waiting for a slow WIM read; the next
            // opening stops the run before it starts its own.
            Workers().paths.State().RequestCancel();
            // Notes still queued for this window would never reach kNoteMessage once it is
            // destroyed, so they are taken out here.
            DiscardQueuedNotes(page);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace qf
