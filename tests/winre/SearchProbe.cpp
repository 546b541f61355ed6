// A test program run inside a simulated host: the WinRE search, the copy of
// a found WIM and the suitability check, each as the program runs them (on
// their worker slots, with a window that takes their messages), writing
// what came back as NAME=VALUE lines (UTF-8) to the file given first.
//
//   searchprobe.exe OUTFILE winresearch [--details 0|1] [--alternates 0|1] [--net 0|1] [--limit N|off]
//   searchprobe.exe OUTFILE wimcopy PATH [--cancel-on-code 1|2]
//   searchprobe.exe OUTFILE suitable PATH [--report]
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/WorkerSlots.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "winre/Suitability.h"
#include "winre/WinRESearch.h"
#include "winre/WinRESearchRules.h"

using namespace qf;

namespace {

// The first call only measures the byte count and the second fills the string. The explicit length
// keeps a terminating null out of the count. Empty text returns early because WideCharToMultiByte
// fails on a length of zero.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Collects the result lines of the whole run. wmain writes it in one go after the command has
// returned, so lines put before a command gave up still reach the file.
std::string out;
void Put(const std::string& name, const std::wstring& value) { out += name + "=" + Utf8(value) + "\n"; }
// Also takes the int and bool results: a bool is widened to a number and appears as 1 or 0.
void Put(const std::string& name, long long value) { Put(name, std::to_wstring(value)); }

// Notes may hold line breaks; they are written escaped, one line each.
std::wstring Escaped(const std::wstring& text) {
    std::wstring e;
    for (wchar_t c : text) {
        if (c == L'\r') e += L"\\r";
        else if (c == L'\n') e += L"\\n";
        else e += c;
    }
    return e;
}

// Must run before a command, since Copy takes programFolder from the paths set here. ProbeHost
// comes first because the binding of the optional functions is given Host().
void SetUp() {
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    wchar_t buffer[MAX_PATH];
    DWORD n = ::ExpandEnvironmentStringsW(L"%SystemRoot%", buffer, MAX_PATH);
    // The returned count includes the terminating null, is 0 on failure and exceeds MAX_PATH when
    // the text did not fit. In both bad cases the buffer is not used and the folder stays empty.
    Process().paths.windowsFolder = n > 0 && n <= MAX_PATH ? buffer : L"";
    ProgramPaths& paths = Process().paths;
    paths.programFolder = L"C:\\QFWinPE";
    paths.settingsPath = L"C:\\QFWinPE\\QFWinPE.ini";
    paths.dismLogPath = L"C:\\QFWinPE\\DISM.log";
    BuildLog::SetPath(L"C:\\simhost\\probe.log");
    BuildLog::SetSettings(LogSettings{});
}

// The window belongs to the calling thread, so what a worker posts to it lands in the queue that
// the loops below read. The caller destroys it.
HWND MessageWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

int Search(int argc, wchar_t** argv) {
    SearchOptions& options = WinRESearchOptions();
    // Starts from the defaults, so that just the options named on the command line differ from
    // them.
    options = SearchOptions{};
    // Options come as name and value pairs from the fourth argument on. A last name without a
    // value ends the loop unread, while an unknown name in a pair gives exit code 2.
    for (int i = 3; i + 1 < argc; i += 2) {
        std::wstring name = argv[i], value = argv[i + 1];
        if (name == L"--details") options.loadDetails = value == L"1";
        else if (name == L"--alternates") options.alternates = value == L"1";
        else if (name == L"--net") options.networkDrives = value == L"1";
        else if (name == L"--limit") {
            // With "off" the limitValue keeps its default. Other text goes through _wtoi, which
            // gives 0 when it does not start with a number.
            options.limitDepth = value != L"off";
            if (options.limitDepth) options.limitValue = _wtoi(value.c_str());
        } else return 2;
    }
    HWND window = MessageWindow();
    // Reset before the start, so that the volumes and folders written below belong to this search.
    WinRESearchCounters().Reset();
    BackgroundWorker& search = Workers().search;
    // The window is bound before the start because the worker may post as soon as it runs.
    search.Bind(window);
    if (!search.Start(WinRESearchWorker)) return 3;
    int rows = 0, notes = 0;
    MSG message;
    bool done = false;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, so the test is for more than 0 and
    // not for nonzero.
    while (!done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kFoundWimMessage) {
            // The message carries a bare pointer that the receiver owns. The unique_ptr frees the
            // record at the end of this branch, after its texts were copied into the row.
            std::unique_ptr<WimDetails> record(reinterpret_cast<WimDetails*>(message.wParam));
            std::string key = "row." + std::to_string(rows++);
            SearchRow row = SearchRowOf(*record, Text);  // the list's texts
            Put(key, record->fullPath + L"|" + row.type + L"|" + row.version + L"|" + record->architectureText +
                         L"|" + row.location);
        } else if (message.message == kNoteMessage) {
            // The returned owner is dropped at once, which frees the note; its text is not needed,
            // just the count.
            TakeNote(message.wParam);
            ++notes;
        } else if (message.message == kSearchDoneMessage) {
            done = true;
        }
    }
    search.Stop();
    Put("rows", rows);
    Put("volumes", WinRESearchCounters().volumes.load());
    Put("folders", WinRESearchCounters().folders.load());
    Put("notes", notes);
    ::DestroyWindow(window);
    return 0;
}

int Copy(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    int cancelOnCode = 0;
    if (argc >= 6 && std::wstring(argv[4]) == L"--cancel-on-code") cancelOnCode = _wtoi(argv[5]);
    // The request lives on the heap because it is handed to another thread. After release() below
    // this function no longer owns it and must not touch it.
    auto request = std::make_unique<CopyRequest>();
    ReadWimDetails(kWimDetailsWinRESearch, request->details, false, false, argv[3]);
    request->programFolder = Process().paths.programFolder;
    HWND window = MessageWindow();
    BackgroundWorker& copy = Workers().copy;
    copy.Bind(window);
    copy.SetParameter(request.release());
    if (!copy.Start(WimCopyWorker)) return 3;
    MSG message;
    bool canceled = false;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != kNoteMessage) continue;
        std::unique_ptr<ProgressNote> note = TakeNote(message.wParam);
        // The flag limits this to one cancel request, even if several progress notes carry the
        // same code. The loop then goes on to the finishing note, so the code written is the
        // outcome after the cancel.
        if (note->kind == kNoteProgress && note->code == cancelOnCode && !canceled) {
            copy.State().RequestCancel();
            canceled = true;
        }
        if (note->kind == kNoteFinished) {
            Put("code", note->code);
            Put("text", note->text);
            Put("detail", note->detail);
            break;
        }
    }
    copy.Stop();
    // Tells whether a cancel was requested here, not whether the copy ended because of it.
    Put("canceled", canceled);
    ::DestroyWindow(window);
    return 0;
}

int Suitable(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    bool report = argc >= 5 && std::wstring(argv[4]) == L"--report";
    WimDetails details;
    ReadWimDetails(kWimDetailsWinRESource, details, false, false, argv[3]);
    Put("type", details.typeText);
    HWND window = MessageWindow();
    WorkerState state;
    state.window = window;
    // The two forms of the check: with a state and no owner window it reports through notes and
    // the reply, with an owner and no state it does not. In the second form the reply written
    // below is just the initial value of the local state.
    bool accepted = report ? CheckSelectedWim(nullptr, details, &state) : CheckSelectedWim(window, details, nullptr);
    Put("accepted", accepted);
    Put("reply", state.reply.load());
    MSG message;
    int n = 0;
    // The check has already returned, so its notes are waiting in the queue. PeekMessageW ends the
    // loop when none is left, where GetMessageW would wait forever.
    while (::PeekMessageW(&message, window, kNoteMessage, kNoteMessage, PM_REMOVE)) {
        std::unique_ptr<ProgressNote> note = TakeNote(message.wParam);
        Put("note." + std::to_string(n++), std::to_wstring(note->code) + L"|" + Escaped(note->text));
    }
    Put("notes", n);
    ::DestroyWindow(window);
    return 0;
}

}  // namespace

// Exit codes: 0 for a finished command, 2 for bad arguments, 3 for a worker that did not start, 4
// for an output file that could not be opened.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetUp();
    std::wstring command = argv[2];
    int code = 2;
    if (command == L"winresearch") code = Search(argc, argv);
    else if (command == L"wimcopy") code = Copy(argc, argv);
    else if (command == L"suitable") code = Suitable(argc, argv);
    // Binary mode keeps each line end a single "\n" byte. The file is written even when the
    // command returned an error code.
    FILE* file = _wfopen(argv[1], L"wb");
    if (!file) return 4;
    fwrite(out.data(), 1, out.size(), file);
    fclose(file);
    return code;
}
