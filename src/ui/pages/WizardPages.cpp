/*
 * Connects the page logic to real windows: it gathers facts from the configuration, settings and
 * host, calls the logic, and applies the result to the controls. ActivatePage fills a page and,
 * where the page has one, starts its worker; the worker's notes come back through ReceivePageNote,
 * and cancels through AnswerPageCancel, both leading to ApplyView. LeavePage stops the worker and
 * stores the user's choices for the pages that follow. Three pages share one background worker and
 * one PageRecords object, so a page has to be left before another one starts work.
 */
#include "ui/pages/WizardPages.h"

#include <commctrl.h>
#include <prsht.h>
#include <shobjidl.h>

#include <algorithm>
#include <iterator>

#include "build/BuildConfig.h"
#include "build/BuildPipeline.h"
#include "build/MediaWriter.h"
#include "core/HostInfo.h"
#include "core/ProgressNote.h"
#include "core/ReplyCell.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/WorkerSlots.h"
#include "drivers/Usb3Download.h"
#include "modes/CvwSettings.h"
#include "modes/RequirementsCheck.h"
#include "process/CommandLine.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "ui/LicenceDialog.h"
#include "ui/PromptNote.h"
#include "ui/SharedResources.h"
#include "ui/SmallDialogs.h"
#include "ui/Wizard.h"
#include "ui/pages/BuildTypeLogic.h"
#include "ui/pages/CreatingLogic.h"
#include "ui/pages/RequirementsLogic.h"
#include "ui/pages/SummaryLogic.h"
#include "ui/pages/Usb3Logic.h"
#include "winre/WinRERestore.h"
#include "winre/WinRESearchDialog.h"

namespace qf {
namespace {

constexpr int kSheetFinish = 0x3025;

struct PageRecords {
    RequirementsPage requirements;
    Usb3Page usb3;
    Usb3DownloadRequest usb3Request;  // read by the download worker as it starts
    CreatingPage creating;
    bool templatesKept = false;  // page 5's texts of 1015 and 1021, as the template has them
    std::wstring restoreTemplate, restoreTextTemplate;
};

// Built on first use and kept until the program ends, so pointers into it, such as the download
// request handed to the worker, stay valid across page changes.
PageRecords& Records() {
    static PageRecords records;
    return records;
}

// One worker serves all three worker pages, which is why its running state has to be read together
// with the page ID.
BackgroundWorker& Worker() { return Workers().wizard; }

bool IsWorkerPage(int id) { return id == kPageRequirements || id == kPageUsb3 || id == kPageCreating; }

void Show(HWND page, int control, int toggle) {
    if (toggle != kKeep) ::ShowWindow(::GetDlgItem(page, control), toggle == kOn ? SW_SHOW : SW_HIDE);
}

void Enable(HWND page, int control, bool on) { ::EnableWindow(::GetDlgItem(page, control), on ? TRUE : FALSE); }

void Check(HWND page, int control, bool on) {
    ::SendDlgItemMessageW(page, control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Checked(HWND page, int control) { return ::IsDlgButtonChecked(page, control) == BST_CHECKED; }

// The buffer has one character more than the reported length for the terminator, then shrinks to
// what was copied: a text of 5 takes a buffer of 6 and ends at 5.
std::wstring ControlText(HWND page, int control) {
    HWND c = ::GetDlgItem(page, control);
    int length = ::GetWindowTextLengthW(c);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(c, text.data(), length + 1)));
    return text;
}

// The steps run in a fixed order: marquee, reset, range, position, state, repaint. The marquee
// goes first so that the rest acts on a plain bar when it is switched off. A page without this
// control passes null and is skipped.
void ApplyBar(HWND bar, const BarView& v) {
    if (bar == nullptr) return;
    if (v.marquee == kOn) {
        ::SetWindowLongW(bar, GWL_STYLE, ::GetWindowLongW(bar, GWL_STYLE) | PBS_MARQUEE);
        ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
    } else if (v.marquee == kOff) {
        ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
        ::SetWindowLongW(bar, GWL_STYLE, ::GetWindowLongW(bar, GWL_STYLE) & ~PBS_MARQUEE);
    }
    if (v.reset) {
        ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
        ::SendMessageW(bar, PBM_SETPOS, 0, 0);
        ::SendMessageW(bar, PBM_SETSTATE, PBST_NORMAL, 0);
    }
    // The range has to precede the position, because the bar clamps a position to its current
    // limits: with an upper limit of 100, a position of 200 meant for a range of 300 would end at
    // 100.
    if (v.range >= 0) ::SendMessageW(bar, PBM_SETRANGE32, 0, v.range);
    if (v.position >= 0) ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(v.position), 0);
    if (v.state != kBarKeep) {
        const WPARAM state = v.state == kBarError ? PBST_ERROR : v.state == kBarPaused ? PBST_PAUSED : PBST_NORMAL;
        ::SendMessageW(bar, PBM_SETSTATE, state, 0);
    }
    if (v.repaint) {
        const LRESULT position = ::SendMessageW(bar, PBM_GETPOS, 0, 0);
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
}

// NB: no "TaskbarButtonCreated" ever arrives under Wine, so the list stays
// null there and every call is guarded.
void ApplyTaskbar(const PageView& v) {
    ITaskbarList3* list = Ui().taskbarList;
    HWND sheet = Wizard().mainWindow;
    if (list == nullptr || sheet == nullptr) return;
    if (v.taskbarValue >= 0) list->SetProgressValue(sheet, static_cast<ULONGLONG>(v.taskbarValue), 100);
    if (v.taskbarState != kBarKeep) {
        const TBPFLAG state = v.taskbarState == kBarError ? TBPF_ERROR
                              : v.taskbarState == kBarPaused ? TBPF_PAUSED
                                                            : TBPF_NORMAL;
        list->SetProgressState(sheet, state);
    }
}

int StatusControl(int id) {
    switch (id) {
        case kPageRequirements: return IDC_REQ_STATUS;
        case kPageUsb3: return IDC_USB3_STATUS;
        default: return IDC_BUILD_STATUS;
    }
}

// Blocks the calling thread and pumps no messages meanwhile, so it belongs at points where the
// worker has nothing left to ask of the window.
void WaitForWorkerThread() {
    while (Worker().IsRunning()) ::Sleep(100);
}

// Applies one view: first the visible changes, then the actions in the order PageView lists them.
// note is the note behind the view, or null when the view comes from an activation, a start or a
// cancel; a prompt needs the note, since its code chooses the dialog.
void ApplyView(HWND page, int id, const PageView& v, const ProgressNote* note) {
    HWND sheet = Wizard().mainWindow;
    if (v.setStatus) ::SetDlgItemTextW(page, StatusControl(id), v.status.c_str());
    ApplyBar(::GetDlgItem(page, IDC_PROGRESS), v.bar);
    ApplyBar(::GetDlgItem(page, IDC_ITEM_PROGRESS), v.item);
    ApplyTaskbar(v);
    for (int control : {IDC_REQ_WARNINGS_GROUP, IDC_REQ_WARNINGS, IDC_REQ_IGNORE}) Show(page, control, v.warnings);
    if (v.setWarningsText) ::SetDlgItemTextW(page, IDC_REQ_WARNINGS, v.warningsText.c_str());
    if (v.ignoreChecked != kKeep) Check(page, IDC_REQ_IGNORE, v.ignoreChecked == kOn);
    // The link leads to the WinRE search, which must exist to be offered.
    if (v.searchLink != kOn || kLanded.searchWinRE) Show(page, IDC_REQ_SEARCH_LINK, v.searchLink);
    if (v.download != kKeep) Enable(page, IDC_USB3_DOWNLOAD, v.download == kOn);
    if (id == kPageUsb3)
        for (int control : {IDC_USB3_STATUS_GROUP, IDC_USB3_STATUS, IDC_USB3_PROGRESS_GROUP, IDC_PROGRESS})
            Show(page, control, v.statusGroups);
    ApplySheetCommands(v.commands);
    if (v.finishReadsExit && sheet) ::SetDlgItemTextW(sheet, kSheetFinish, Text(IDS_WIZ_EXIT).c_str());

    if (v.requestCancel) Worker().State().RequestCancel();
    if (v.prompt && note != nullptr) {
        if (note->code == kStatusLicence) {
            ShowLicenceDialog(page);
        } else {
            ShowPromptNote(page, *note);
        }
    }
    // A close request must find the worker gone, or the Cancel rule keeps the
    // sheet open; the finished note is the worker's last act.
    if (v.waitForThread || v.closeSheet) WaitForWorkerThread();
    if (v.stopWorker) Worker().Stop();
    // The exit code is stored before the close request is posted, so it is in place by the time
    // the sheet handles it.
    if (v.exitCode >= 0) Process().exitCode = v.exitCode;
    if (v.startMediaWriter) StartMediaWriter(sheet, PrimaryBuildConfig());
    // Posted rather than sent, so the page change or close runs after this call has returned and
    // not in the middle of it.
    if (sheet && v.pressNext) ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    if (sheet && v.pressBack) ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_BACK, 0);
    if (sheet && v.closeSheet) ::PostMessageW(sheet, WM_CLOSE, 0, 0);
    if (v.beep) ::MessageBeep(MB_OK);
}

// With page workers switched off in kLanded the page stays in its activated state. Otherwise the
// page is bound first, so the worker has its target window before its function runs.
void StartWorker(HWND page, WorkerFunction function) {
    if (!kLanded.pageWorkers) return;
    Worker().Bind(page);
    Worker().Start(function);
}

// Build type pages -----------------------------------------------------

void ShowWinReType(HWND page) {
    PageRecords& records = Records();
    // The template texts are read once, before this function first overwrites them. Reading them
    // again on a later visit could pick up the texts of the selected WIM as if they were the
    // template.
    if (!records.templatesKept) {
        records.restoreTemplate = ControlText(page, IDC_TYPE_RESTORE);
        records.restoreTextTemplate = ControlText(page, IDC_TYPE_RESTORE_TEXT);
        records.templatesKept = true;
    }
    BuildConfig& config = PrimaryBuildConfig();
    const HostInfo& host = Host();
    WinReTypeFacts facts;
    facts.buildType = config.buildType;
    // A folder path stands for a found WinRE. The programs pointer set below is never null here,
    // so this flag alone tells the status text that nothing was found.
    facts.installedLocated = !config.winreFolder.empty();
    facts.useSelectedWim = config.useSelectedWim;
    facts.selectedWimSet = !config.selectedWim.empty();
    facts.allowReplace = config.allowUserWimReplaceWinRE;
    facts.skipStatusCheck = General().skipWinREStatusCheck;
    facts.windows7 = host.major == 6 && host.minor == 1;
    facts.programs = &config.installedWinREPrograms;
    facts.cvwBootWimMode = Cvw().useCvwBootWim;
    facts.corvaneUsable = config.corvaneVersionUsable;
    facts.qfLauncherUsable = config.qfLauncherUsable;
    facts.backupPresent = config.backupPresent;
    facts.bootFileSupport = config.bootFileSupport;
    facts.winreDelivery = kLanded.winreDelivery;
    const WinReTypeView v = WinReTypeShow(facts, Text);
    config.buildType = v.buildType;

    Enable(page, IDC_TYPE_MODIFY, v.modifyEnabled);
    for (int control : {IDC_TYPE_MODIFY_TEXT, IDC_TYPE_STATUS_LABEL, IDC_TYPE_STATUS})
        Enable(page, control, v.modifyAllowed);
    ::SetDlgItemTextW(page, IDC_TYPE_STATUS, v.statusText.c_str());
    ::SetDlgItemTextW(page, IDC_TYPE_CVW, v.cvwText.c_str());
    Enable(page, IDC_TYPE_CVW, v.cvwEnabled);
    Enable(page, IDC_TYPE_RESTORE, v.restoreEnabled);
    Enable(page, IDC_TYPE_RESTORE_TEXT, v.restoreEnabled);
    ::SetDlgItemTextW(page, IDC_TYPE_RESTORE,
                      v.selectedRestoreTexts ? Text(IDS_PG_RESTORE_SELECTED).c_str() : records.restoreTemplate.c_str());
    ::SetDlgItemTextW(page, IDC_TYPE_RESTORE_TEXT, v.selectedRestoreTexts ? Text(IDS_PG_RESTORE_SELECTED_TEXT).c_str()
                                                                          : records.restoreTextTemplate.c_str());
    Enable(page, IDC_TYPE_BOOT_FILE, v.bootFileEnabled);
    // Sets the state of all five radios, so exactly one stays checked whatever the page showed
    // before.
    for (int radio : {IDC_TYPE_MEDIA, IDC_TYPE_MODIFY, IDC_TYPE_RESTORE, IDC_TYPE_BOOT_FILE, IDC_TYPE_CVW})
        Check(page, radio, radio == v.selected);
}

void StoreWinReType(HWND page) {
    BuildConfig& config = PrimaryBuildConfig();
    int selected = 0;
    for (int radio : {IDC_TYPE_MEDIA, IDC_TYPE_MODIFY, IDC_TYPE_RESTORE, IDC_TYPE_BOOT_FILE, IDC_TYPE_CVW})
        if (Checked(page, radio)) selected = radio;
    config.buildType = WinReTypeOfRadio(selected, Cvw().useCvwBootWim, config.buildType);
}

void ShowWinPeType(HWND page) {
    BuildConfig& config = PrimaryBuildConfig();
    const WinPeTypeView v = WinPeTypeShow(config.kitX86Present, config.kitAmd64Present, config.architecture,
                                          config.qfWinPEBootFile, config.bootFileSupport);
    config.architecture = v.architecture;
    Enable(page, IDC_ARCH_X86, v.x86Enabled);
    Enable(page, IDC_ARCH_AMD64, v.amd64Enabled);
    Check(page, IDC_ARCH_X86, v.architecture == kArchX86);
    // Tested against x86 and not amd64, so one of the two radios is checked whatever value the
    // configuration holds.
    Check(page, IDC_ARCH_AMD64, v.architecture != kArchX86);
    Check(page, IDC_WINPE_BOOT_FILE, v.bootFileChecked);
    Enable(page, IDC_WINPE_BOOT_FILE, v.bootFileEnabled);
}

// The build type is derived from the box here, 3 when checked and 2 when not, because the closing
// page goes by the build type and not by the flag.
void StoreWinPeType(HWND page) {
    BuildConfig& config = PrimaryBuildConfig();
    config.architecture = Checked(page, IDC_ARCH_X86) ? kArchX86 : kArchAmd64;
    config.qfWinPEBootFile = Checked(page, IDC_WINPE_BOOT_FILE);
    config.buildType = WinPeBuildType(config.qfWinPEBootFile);
}

void ShowSummary(HWND page) {
    const BuildConfig& config = PrimaryBuildConfig();
    // The values are matched to the fields by position, so this list has to keep the order in
    // which SummaryFacts declares them.
    SummaryFacts facts{config.projectType, config.buildType, config.architecture, config.qfWinPEBootFile,
                       config.buildSourceText};
    ::SetDlgItemTextW(page, IDC_SUMMARY_TEXT, SummaryText(facts, Text).c_str());
}

void ShowComplete(HWND page) {
    const BuildConfig& config = PrimaryBuildConfig();
    const CompleteView v = CompleteShow(config.projectType, config.buildType, Text);
    ::SetDlgItemTextW(page, IDC_COMPLETE_TITLE, v.title.c_str());
    ::SetDlgItemTextW(page, IDC_COMPLETE_TEXT, v.closing.c_str());
    Show(page, IDC_COMPLETE_TEXT, ToggleOf(v.closingShown));
    HWND sheet = Wizard().mainWindow;
    // The button is set in both directions, because a failed run on the creating page may have
    // left the exit text on it.
    if (sheet)
        ::SetDlgItemTextW(sheet, kSheetFinish, Text(v.finishReadsExit ? IDS_WIZ_EXIT : IDS_WIZ_FINISH).c_str());
}

bool IsRestoreBuild(const BuildConfig& config) {
    return config.projectType == kProjectQFWinRE && config.buildType == kBuildRestoreWinRE;
}

WorkerFunction CreatingWorker(const BuildConfig& config) {
    if (IsRestoreBuild(config)) return static_cast<WorkerFunction>(RestoreInstalledWinRE);
    return BuildWorker;
}

}  // namespace

void ActivatePage(HWND page, int id) {
    PageRecords& records = Records();
    const bool unattended = Wizard().unattended;
    switch (id) {
        case kPageRequirements:
            ApplyView(page, id, RequirementsActivate(records.requirements, General().ignoreWarnings, unattended),
                      nullptr);
            // The flag and the build ID are set before the worker starts. It runs on a thread of
            // its own, so a later clear could wipe a flag raised in the meantime.
            UninterruptibleStep().store(false);
            NewBuildGuid(PrimaryBuildConfig());
            StartWorker(page, RequirementsCheckWorker);
            break;
        case kPageUsb3:
            ApplyView(page, id, Usb3Activate(records.usb3, kLanded.usb3Download), nullptr);
            break;
        case kPageWinReType: ShowWinReType(page); break;
        case kPageWinPeType: ShowWinPeType(page); break;
        case kPageSummary: ShowSummary(page); break;
        case kPageCreating: {
            const bool media = ProcessCommandLine().IsPresent(L"md");
            ApplyView(page, id, CreatingActivate(records.creating, unattended, media), nullptr);
            StartWorker(page, CreatingWorker(PrimaryBuildConfig()));
            break;
        }
        case kPageComplete: ShowComplete(page); break;
        default: break;
    }
}

// The worker is stopped before the page's choices are stored and before the next page can bind it.
// The requirements page also saves its check box, to the running settings and to the settings
// file; an unattended run leaves both as they were.
void LeavePage(HWND page, int id) {
    if (IsWorkerPage(id)) Worker().Stop();
    switch (id) {
        case kPageRequirements: {
            if (Wizard().unattended) break;
            const bool ignore = Checked(page, IDC_REQ_IGNORE);
            General().ignoreWarnings = ignore;
            SettingsFile settings(Process().paths.settingsPath);
            settings.Write(L"General", L"IgnoreWarnings", ignore ? L"1" : L"0");
            break;
        }
        case kPageWinReType: StoreWinReType(page); break;
        case kPageWinPeType: StoreWinPeType(page); break;
        default: break;
    }
}

// Gathers what the cancel rule needs. The worker counts as running only on a page that uses it.
// The cancel flag is the creating page's, whichever page asks, and it stays set until that page is
// activated again.
CancelFacts PageCancelFacts(int id) {
    CancelFacts facts;
    facts.page = id;
    facts.workerRunning = IsWorkerPage(id) && Worker().IsRunning();
    facts.uninterruptibleStep = UninterruptibleStep().load();
    facts.restoreBuild = IsRestoreBuild(PrimaryBuildConfig());
    facts.cancelRequested = Records().creating.cancelRequested;
    return facts;
}

void AnswerPageCancel(HWND page, int id, CancelDecision decision) {
    PageRecords& records = Records();
    HWND owner = Wizard().mainWindow ? Wizard().mainWindow : page;
    switch (decision) {
        case kCancelBeep: ::MessageBeep(MB_OK); break;
        case kCancelRequest:
            if (id == kPageRequirements) ApplyView(page, id, RequirementsCancel(records.requirements, Text), nullptr);
            else if (id == kPageUsb3) ApplyView(page, id, Usb3Cancel(records.usb3, Text), nullptr);
            break;
        case kCancelRefuseRestore:
            ::MessageBoxW(owner, Text(IDS_WIZ_RESTORE_NO_CANCEL).c_str(), Text(IDS_PROGRAM_NAME).c_str(),
                          MB_OK | MB_ICONINFORMATION);
            break;
        case kCancelAsk:
            // The worker is tested again after the answer, since the box keeps handling messages
            // and the build may end while it is open. Without the test a late Yes would put the
            // canceling text over the final result.
            if (::MessageBoxW(owner, Text(IDS_WIZ_ASK_CANCEL_BUILD).c_str(), Text(IDS_WIZ_CONFIRM).c_str(),
                              MB_YESNO | MB_ICONQUESTION) == IDYES &&
                Worker().IsRunning())
                ApplyView(page, id, CreatingCancel(records.creating, Text), nullptr);
            break;
        default: break;
    }
}

// TakeNote hands over the note, which is freed on return; ApplyView borrows it for the length of
// the call to show a prompt.
void ReceivePageNote(HWND page, int id, WPARAM wParam) {
    std::unique_ptr<ProgressNote> note = TakeNote(wParam);
    if (!note) return;
    PageRecords& records = Records();
    switch (id) {
        case kPageRequirements:
            ApplyView(page, id, RequirementsNote(records.requirements, *note, Text), note.get());
            break;
        case kPageUsb3: ApplyView(page, id, Usb3Note(records.usb3, *note, Text), note.get()); break;
        case kPageCreating:
            ApplyView(page, id, CreatingNote(records.creating, *note, Process().exitCode, Text), note.get());
            break;
        default:
            // A prompt that no page shows would leave its worker waiting.
            if (note->kind == kNoteStatus && CellCancelAnswer(note->code) != 0) AnswerCell(CellCancelAnswer(note->code));
            break;
    }
}

// On the creating page Finish waits for the worker's thread to end. On the closing page
// CompleteShow is asked again, so that page's text and the start of the media writer follow one
// rule.
void FinishPage(HWND, int id) {
    if (id == kPageCreating) {
        WaitForWorkerThread();
        return;
    }
    if (id == kPageComplete) {
        const BuildConfig& config = PrimaryBuildConfig();
        if (CompleteShow(config.projectType, config.buildType, Text).startsMediaWriter)
            StartMediaWriter(Wizard().mainWindow, config);
    }
}

bool ClickPageRadio(HWND page, int id, int control) {
    if (id == kPageUsb3 && control == IDC_USB3_DOWNLOAD) {
        PageRecords& records = Records();
        // A second click during a download is taken as handled and changes nothing, so the request
        // record is not rewritten while the worker may still read it.
        if (Worker().IsRunning()) return true;
        records.usb3Request = Usb3DownloadRequest{Process().paths.programFolder, WebSiteAddress(),
                                                  General().win7PeUsb3Sha256};
        ApplyView(page, id, Usb3DownloadStart(records.usb3), nullptr);
        Worker().SetParameter(&records.usb3Request);
        StartWorker(page, DownloadUsb3Drivers);
        return true;
    }
    static const int kProject[] = {IDC_PROJECT_WINRE, IDC_PROJECT_WINPE};
    static const int kWinReTypes[] = {IDC_TYPE_MEDIA, IDC_TYPE_MODIFY, IDC_TYPE_RESTORE, IDC_TYPE_BOOT_FILE,
                                      IDC_TYPE_CVW};
    static const int kArchitectures[] = {IDC_ARCH_X86, IDC_ARCH_AMD64};
    const int* first = nullptr;
    size_t count = 0;
    switch (id) {
        case kPageProject: first = kProject; count = std::size(kProject); break;
        case kPageWinReType: first = kWinReTypes; count = std::size(kWinReTypes); break;
        case kPageWinPeType: first = kArchitectures; count = std::size(kArchitectures); break;
        default: return false;
    }
    // Clicks on other controls of these pages, such as the boot file box, are reported as not
    // handled.
    if (std::find(first, first + count, control) == first + count) return false;
    // NB: under Wine a click on an auto radio button left the other radio of
    // its group checked (a link and texts lie between them).
    for (size_t i = 0; i < count; ++i)
        if (first[i] != control) Check(page, first[i], false);
    return true;
}

bool ClickPageLink(HWND page, int id, UINT_PTR control) {
    if (id != kPageRequirements || control != IDC_REQ_SEARCH_LINK || !kLanded.searchWinRE) return false;
    // Back to the project page: the check runs again on the way forward and
    // finds the WIM the search adopted.
    ShowWinRESearch(page);
    if (HWND sheet = Wizard().mainWindow) ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_BACK, 0);
    return true;
}

}  // namespace qf
