// A small program of the integration tests, run inside a simulated host in
// place of the wizard page that runs the requirements check: it prepares the
// process for the program folder C:\QFWinPE as start-up does, sets the
// project, runs the check on the wizard worker and records every note the
// check posts, one JSON line each. With --build the build worker (for the
// QFWinRE restore type 1 the WinRE restore) follows on
// the same slot once the check has ended with "Done" 0 or 3, as the
// creating-build page starts it; its prompts are shown as the page shows
// them (message boxes that the host's launcher answers).
//
//   builddriver.exe OUTFILE --project qfwinre|qfwinpe --type N --arch x86|amd64
//                   [--unattended] [--cancel-on-text TEXT] [--cancel-on-stage N]
//                   [--build] [--on-pause-write REL] [--start-media-writer]
//
// A note line: {"kind":K,"text":"...","position":P,"range":R,"overall":O,"code":C};
// the last line holds what the check left in the build configuration
// ({"config":true,"buildType":N,...}).
// --cancel-on-text cancels at the first note whose text contains TEXT,
// --cancel-on-stage at the first progress note of that stage code; with
// --build both look at the build's notes only. The exit code is the process
// exit code the check and the build leave (set only when unattended).
// --on-pause-write writes the file mount\REL (below the program folder)
// before the pause box is shown, as a user changing the mounted image.
// --start-media-writer: after a boot media build that ended with "Done" 0,
// starts the media writer over a visible top-level window of the driver's
// own, as the wizard's closing page does, writes a line
// {"mainWindow":[L,T,R,B]} and waits (up to 20 s) for the host's Pressel to
// record its end.
// --usb3 runs the USB 3 driver download on the slot instead (program folder,
// [General] WebSite and Win7PEUSB3SHA256 as the USB 3 page passes them); its
// licence question (status code 4) is answered through the reply cell by
// --licence accept|decline|cancel (cancel: the worker's cancel flag), or with
// "dialog" by dialog 145 opened over a window of the driver's own (its
// template is linked in; a UI-driver script then plays the user);
// --cancel-before-answer sets the cancel flag before the answer.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/SettingsPreparation.h"
#include "app/Startup.h"
#include "build/BuildPipeline.h"
#include "build/BuildRun.h"
#include "build/BuildConfig.h"
#include "build/MediaWriter.h"
#include "core/BackgroundWorker.h"
#include "core/ProgressNote.h"
#include "core/ReplyCell.h"
#include "drivers/Usb3Download.h"
#include "core/WorkerSlots.h"
#include "modes/CvwSettings.h"
#include "modes/RequirementsCheck.h"
#include "winre/WinRERestore.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "ui/LicenceDialog.h"
#include "ui/PromptNote.h"
#include "ui/SmallDialogs.h"

using namespace qf;

namespace {

// Before wWinMain, as the program's own static set-up.
struct StaticSetupRunner {
    StaticSetupRunner() { StaticSetup(); }
} staticSetup;

struct Driver {
    FILE* out = nullptr;
    std::wstring cancelText;
    int cancelStage = -1;
    bool cancelled = false;
    bool finished = false;
    bool build = false;        // the build follows a passed check
    bool building = false;
    std::wstring pauseWrite;   // below the mount folder
    bool startMediaWriter = false;
    int buildFinishedCode = -1;
    bool usb3 = false;
    std::wstring licence = L"accept";  // accept, decline, cancel or dialog
    bool cancelBeforeAnswer = false;
    HINSTANCE instance = nullptr;
};
Driver driver;

std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void Record(const ProgressNote& note) {
    std::string line = "{\"kind\":" + std::to_string(note.kind) + ",\"text\":" + Json(note.text) +
                       ",\"position\":" + std::to_string(note.position) + ",\"range\":" + std::to_string(note.range) +
                       ",\"overall\":" + std::to_string(note.overall) + ",\"code\":" + std::to_string(note.code) +
                       "}\n";
    std::fputs(line.c_str(), driver.out);
    std::fflush(driver.out);
}

bool Matches(const ProgressNote& note) {
    if (!driver.cancelText.empty() && note.text.find(driver.cancelText) != std::wstring::npos) return true;
    return driver.cancelStage >= 0 && note.kind == kNoteProgress && note.code == driver.cancelStage;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void AnswerLicence() {
    if (driver.cancelBeforeAnswer) Workers().wizard.State().RequestCancel();
    if (driver.licence == L"dialog") {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = MainWindowProc;
        windowClass.hInstance = driver.instance;
        windowClass.lpszClassName = L"QFBuildDriverOwner";
        ::RegisterClassW(&windowClass);
        HWND owner = ::CreateWindowExW(0, windowClass.lpszClassName, L"QFWinPE/RE Builder",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640, 480, nullptr, nullptr,
                                       driver.instance, nullptr);
        ShowLicenceDialog(owner);
        if (owner) ::DestroyWindow(owner);
    } else if (driver.licence == L"cancel") {
        Workers().wizard.State().RequestCancel();
    } else {
        AnswerCell(driver.licence == L"accept" ? 2 : 1);
    }
}

LRESULT CALLBACK NoteWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kNoteMessage) return ::DefWindowProcW(window, message, wparam, lparam);
    std::unique_ptr<ProgressNote> note = TakeNote(wparam);
    Record(*note);
    // With --build the cancel waits for the build's notes.
    if (!driver.cancelled && (!driver.build || driver.building) && Matches(*note)) {
        driver.cancelled = true;
        Workers().wizard.State().RequestCancel();
    }
    if (note->kind == kNoteStatus && note->code >= kStatusYesNo && note->code <= kStatusOk && driver.building) {
        if (note->code == kStatusOk && !driver.pauseWrite.empty()) {
            const std::wstring path = Process().paths.programFolder + L"\\mount\\" + driver.pauseWrite;
            if (FILE* f = _wfopen(path.c_str(), L"wb")) {
                std::fputs("written while paused\r\n", f);
                std::fclose(f);
            }
        }
        ShowPromptNote(nullptr, *note);
    }
    if (driver.usb3 && note->kind == kNoteStatus && note->code == kStatusLicence) AnswerLicence();
    if (note->kind == kNoteFinished) {
        if (driver.building) driver.buildFinishedCode = note->code;
        BackgroundWorker& worker = Workers().wizard;
        const bool passed = note->code == kCheckPassed || note->code == kCheckPassedWithWarnings;
        if (driver.build && !driver.building && passed) {
            // The check's thread posts its note as its last act; the slot
            // starts the next worker once that thread is gone.
            while (worker.IsRunning()) ::Sleep(10);
            driver.building = true;
            const CvwSettings& cvw = Cvw();
            BuildCvwOptions() = CvwBuildOptions{cvw.optimizeWim, cvw.addInstalledDrivers, cvw.allowBuildScript,
                                                cvw.minFreeSpace};
            // The restore build type runs the restore instead, as the creating-build page does.
            const BuildConfig& c = PrimaryBuildConfig();
            const bool restore = c.projectType == kProjectQFWinRE && c.buildType == kBuildRestoreWinRE;
            const WorkerFunction next = restore ? static_cast<WorkerFunction>(RestoreInstalledWinRE) : BuildWorker;
            if (worker.Start(next)) return 0;
        }
        driver.finished = true;
        ::PostQuitMessage(0);
    }
    return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// The wizard's closing page in small: a visible top-level window, the media
// writer started over it, then a wait for the host's Pressel to finish.
void StartMediaWriterOverWindow(HINSTANCE instance, const BuildConfig& config) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QFBuildDriverMain";
    ::RegisterClassW(&windowClass);
    HWND main = ::CreateWindowExW(0, windowClass.lpszClassName, L"QFWinPE/RE Builder", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  100, 80, 640, 480, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) return;
    RECT r{};
    ::GetWindowRect(main, &r);
    const std::string line = "{\"mainWindow\":[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                             std::to_string(r.right) + "," + std::to_string(r.bottom) + "]}\n";
    std::fputs(line.c_str(), driver.out);
    std::fflush(driver.out);
    StartMediaWriter(main, config);
    // Pressel's last record line is "end"; keep the window up until then.
    const wchar_t* record = L"C:\\simhost\\pressel\\record.txt";
    for (int waited = 0; waited < 20000; waited += 50) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        std::string text;
        if (FILE* f = _wfopen(record, L"rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        if (text.size() >= 5 && text.compare(text.size() - 5, 5, "end\r\n") == 0) break;
        ::Sleep(50);
    }
    ::DestroyWindow(main);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2) return 2;
    int project = kProjectQFWinRE, buildType = kBuildBootMedia, architecture = kArchAmd64;
    bool unattended = false;
    for (int i = 2; i < argc; ++i) {
        std::wstring a = argv[i];
        std::wstring value = i + 1 < argc ? argv[i + 1] : L"";
        if (a == L"--unattended") {
            unattended = true;
            continue;
        }
        if (a == L"--build") {
            driver.build = true;
            continue;
        }
        if (a == L"--usb3") {
            driver.usb3 = true;
            continue;
        }
        if (a == L"--cancel-before-answer") {
            driver.cancelBeforeAnswer = true;
            continue;
        }
        if (a == L"--start-media-writer") {
            driver.startMediaWriter = true;
            continue;
        }
        ++i;
        if (a == L"--project") project = value == L"qfwinpe" ? kProjectQFWinPE : kProjectQFWinRE;
        else if (a == L"--type") buildType = _wtoi(value.c_str());
        else if (a == L"--arch") architecture = value == L"x86" ? kArchX86 : kArchAmd64;
        else if (a == L"--cancel-on-text") driver.cancelText = value;
        else if (a == L"--cancel-on-stage") driver.cancelStage = _wtoi(value.c_str());
        else if (a == L"--on-pause-write") driver.pauseWrite = value;
        else if (a == L"--licence") driver.licence = value;
        else return 2;
    }
    driver.out = _wfopen(argv[1], L"wb");
    if (driver.out == nullptr) return 3;

    if (int failed = PrepareProcess(L"C:\\QFWinPE"); failed != kExitSuccess) return failed;
    PrepareSettingsFile(Process().paths);
    // After the settings load, which turns a CVW build type into boot media.
    BuildConfig& config = PrimaryBuildConfig();
    config.projectType = project;
    config.buildType = buildType;
    config.architecture = architecture;
    config.unattended = unattended;
    if (unattended) General().ignoreWarnings = true;  // as the unattended build turns it on
    NewBuildGuid(config);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = NoteWindow;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QFBuildDriverNotes";
    ::RegisterClassW(&windowClass);
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance, nullptr);
    if (window == nullptr) return 4;
    BackgroundWorker& worker = Workers().wizard;
    worker.Bind(window);
    driver.instance = instance;
    // The dialog's rich edit class, as start-up registers it for the wizard.
    if (driver.usb3 && driver.licence == L"dialog") LoadRichEdit(SystemLibraryAccess(), Optional());
    Usb3DownloadRequest usb3Request{Process().paths.programFolder, WebSiteAddress(), General().win7PeUsb3Sha256};
    if (driver.usb3) worker.SetParameter(&usb3Request);
    if (!worker.Start(driver.usb3 ? DownloadUsb3Drivers : RequirementsCheckWorker)) return 5;

    MSG message;
    while (!driver.finished && ::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    worker.Stop();
    if (driver.startMediaWriter && driver.buildFinishedCode == 0 && config.buildType == kBuildBootMedia)
        StartMediaWriterOverWindow(instance, config);
    // What the check left in the build configuration, as the last line.
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    std::string facts = "{\"config\":true,\"buildType\":" + std::to_string(config.buildType) +
                        ",\"bootFileSupport\":" + flag(config.bootFileSupport) +
                        ",\"qfWinPEBootFile\":" + flag(config.qfWinPEBootFile) +
                        ",\"corvaneVersionUsable\":" + flag(config.corvaneVersionUsable) +
                        ",\"qfLauncherUsable\":" + flag(config.qfLauncherUsable) +
                        ",\"backupPresent\":" + flag(config.backupPresent) +
                        ",\"winreFolder\":" + Json(config.winreFolder) +
                        ",\"winreLocationText\":" + Json(config.winreLocationText) +
                        ",\"dismFolder\":" + Json(config.dismFolder) +
                        ",\"buildSourceText\":" + Json(config.buildSourceText) +
                        ",\"exitCode\":" + std::to_string(Process().exitCode) + "}\n";
    std::fputs(facts.c_str(), driver.out);
    std::fclose(driver.out);
    return Process().exitCode;
}
