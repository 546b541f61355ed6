// A small program of the integration tests, run inside a simulated host: it
// sets up what start-up sets up for DISM work (host probe, optional
// functions, log) and runs a script of DISM session and process runner
// operations against the host's DISM, one JSON line of results per step.
//
//   dismprobe.exe SCRIPT OUTFILE
// SCRIPT: UTF-8, one step a line, fields separated by tabs ("-" = empty):
//   init FOLDER CONTROL FORCE LOGPATH LEVEL | select KEY=VALUE... | shutdown
//   mount WIM FOLDER READONLY | commit 0|1 | unmount [FOLDER] | ismounted TEXT
//   cleanup | addpackage PATH | adddrivers FOLDER1 FOLDER2 FORCE
//   langpack PATH LOCALE | inputlocale LOCALE | timezone NAME
//   export SOURCE INDEX DESTINATION | optimize WIM | run ARGUMENTS
//   console ARGUMENTS PHASE | runprocess COMMANDLINE REDIRECTIONOFF LIMITMS
// The log is C:\simhost\dismprobe.log.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "process/OptionalFunctions.h"
#include "tools/DismSelection.h"
#include "tools/DismSession.h"
#include "tools/ProcessRunner.h"

using namespace qf;

namespace {

// The length is passed explicitly, so no terminating null is counted and nulls inside the text
// survive. The first call only measures, the second fills. For an empty script both calls convert
// nothing and the result is an empty string.
std::wstring Wide(const std::string& s) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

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

std::string JsonLines(const std::vector<std::wstring>& lines) {
    std::string out = "[";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ',';
        out += Json(lines[i]);
    }
    return out + "]";
}

// Neighbouring tabs give empty fields, and the text after the last tab is pushed even when empty.
// The result therefore holds at least one field, which Step needs for f[0].
std::vector<std::wstring> Split(const std::wstring& line) {
    std::vector<std::wstring> fields;
    size_t start = 0, tab;
    while ((tab = line.find(L'\t', start)) != std::wstring::npos) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    for (std::wstring& f : fields) {
        // Only a field that is exactly "-" is emptied; a dash inside a path stays. With tabs
        // between them, the fields mount, a.wim, - and 1 become "mount", "a.wim", "" and "1".
        if (f == L"-") f.clear();
    }
    return fields;
}

// One session serves the whole script, so an image mounted by one step is still there for the
// later ones. The notes posted to the window wait in the thread's queue until Step drains them
// into its result line.
class Probe {
public:
    Probe() {
        // A message-only window of the built-in STATIC class needs no class registration and never
        // appears on screen. It only serves as an address for posted notes.
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        state_.window = window_;
        // The session receives the address of state_, so the window must be stored there first,
        // and the Probe must not be copied or moved while the session exists.
        session_ = new DismSession(&state_);
    }

    std::string Step(const std::vector<std::wstring>& f) {
        const std::wstring& cmd = f[0];
        // A field the script leaves out reads as empty text, and as number 0, so trailing flags
        // may be omitted and are then off.
        auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::wstring(); };
        // Base 0 lets the script write numbers in decimal or as 0x hex; a leading zero means
        // octal, so 010 reads as 8.
        auto num = [&](size_t i) { return static_cast<int>(wcstol(arg(i).c_str(), nullptr, 0)); };
        int result = -1;
        bool found = false;
        std::string extra;
        DismSession& s = *session_;
        if (cmd == L"init") {
            result = s.Initialize(arg(1), static_cast<uint32_t>(num(2)), num(3) != 0, arg(4), num(5));
        } else if (cmd == L"select") {
            // Keys that the step does not name keep the defaults of DismSelection, and unknown
            // keys are ignored.
            DismSelection sel;
            for (size_t i = 1; i < f.size(); ++i) {
                size_t eq = f[i].find(L'=');
                // A field without "=" counts as a key with an empty value, which reads as 0: "api"
                // alone turns the flag off, "api=1" turns it on.
                std::wstring k = f[i].substr(0, eq), v = eq == std::wstring::npos ? L"" : f[i].substr(eq + 1);
                int n = static_cast<int>(wcstol(v.c_str(), nullptr, 0));
                if (k == L"api") sel.useDismApi = n != 0;
                else if (k == L"installed") sel.useInstalledDism = n != 0;
                else if (k == L"x64") sel.useDismx64 = n != 0;
                else if (k == L"control") sel.dismControl = static_cast<uint32_t>(n);
                else if (k == L"loglevel") sel.dismLogLevel = n;
                else if (k == L"savelog") sel.dismSaveLog = n != 0;
                else if (k == L"winpe") sel.winPEBuild = n != 0;
                else if (k == L"kit") sel.kitDismFolder = v;
                else if (k == L"kitmajor") sel.kitMajorVersion = n;
            }
            result = InitializeDismForBuild(s, sel, L"C:\\QFWinPE", &state_);
        } else if (cmd == L"shutdown") {
            result = s.Shutdown();
        } else if (cmd == L"mount") {
            result = s.MountImage(arg(1), arg(2), num(3) != 0);
        } else if (cmd == L"commit") {
            result = s.CommitImage(num(1) != 0);
        } else if (cmd == L"unmount") {
            result = s.UnmountImage(arg(1));
        } else if (cmd == L"ismounted") {
            // No other step touches found, so it is false in their result lines.
            result = s.IsMounted(arg(1), found);
        } else if (cmd == L"cleanup") {
            result = s.CleanupMountPoints();
        } else if (cmd == L"addpackage") {
            result = s.AddPackage(arg(1));
        } else if (cmd == L"adddrivers") {
            result = s.AddDrivers(arg(1), arg(2), num(3) != 0);
        } else if (cmd == L"langpack") {
            result = s.AddLanguagePack(arg(1), arg(2));
        } else if (cmd == L"inputlocale") {
            result = s.SetInputLocale(arg(1));
        } else if (cmd == L"timezone") {
            result = s.SetTimeZone(arg(1));
        } else if (cmd == L"export") {
            result = s.ExportImage(arg(1), num(2), arg(3));
        } else if (cmd == L"optimize") {
            result = s.OptimizeWim(arg(1));
        } else if (cmd == L"run") {
            result = s.RunCommand(arg(1));
        } else if (cmd == L"console") {
            // The bool is turned into 1 for true and 0 for false, so 1 is the good result here.
            result = s.RunDismConsole(arg(1), num(2)) ? 1 : 0;
        } else if (cmd == L"runprocess") {
            // This step bypasses the session and takes its exit code and lines from the last
            // process output, hence the shorter result line without the session's fields.
            RunProcess(arg(1), num(2) != 0, static_cast<uint32_t>(num(3)));
            const ProcessOutput& out = LastProcessOutput();
            return "{\"cmd\":\"runprocess\",\"exit\":" + std::to_string(out.lastExitCode) +
                   ",\"lines\":" + JsonLines(out.lines) + "}";
        } else {
            return "{\"cmd\":" + Json(cmd) + ",\"error\":\"unknown step\"}";
        }
        DismVersionNumbers v = s.DismVersion();
        // Four 32-bit numbers of up to ten digits, three commas, two brackets and the null need 46
        // characters at most.
        char version[64];
        std::snprintf(version, sizeof version, "[%u,%u,%u,%u]", v.major, v.minor, v.build, v.revision);
        // The session is queried after the operation, so these fields show the state the step left
        // behind. Notes() also empties the queue, which keeps one step's notes out of the next
        // line.
        return "{\"cmd\":" + Json(cmd) + ",\"result\":" + std::to_string(result) +
               ",\"exit\":" + std::to_string(s.LastExitCode()) + ",\"mode\":" + std::to_string(s.Mode()) +
               ",\"found\":" + (found ? "true" : "false") + ",\"folder\":" + Json(s.DismFolder()) +
               ",\"mountfolder\":" + Json(s.MountFolder()) + ",\"version\":" + version +
               ",\"lines\":" + JsonLines(s.OutputLines()) + ",\"notes\":" + Notes() + extra + "}";
    }

private:
    std::string Notes() {
        std::string out = "[";
        MSG msg;
        bool first = true;
        // PeekMessageW does not wait: it returns false once no note is queued. The filter leaves
        // other messages alone. TakeNote hands over ownership, so each note is freed at the end of
        // its round.
        while (::PeekMessageW(&msg, window_, kNoteMessage, kNoteMessage, PM_REMOVE)) {
            std::unique_ptr<ProgressNote> n = TakeNote(msg.wParam);
            out += (first ? "[" : ",[") + std::to_string(n->kind) + "," + std::to_string(n->position) + "," +
                   std::to_string(n->range) + "," + std::to_string(n->overall) + "," + std::to_string(n->code) + "," +
                   Json(n->text) + "]";
            first = false;
        }
        return out + "]";
    }

    HWND window_ = nullptr;
    WorkerState state_;
    DismSession* session_ = nullptr;  // lives until the process ends
};

}  // namespace

// The exit code tells only whether the script could be run: 2 for missing arguments, 3 for an
// unreadable script, 4 for an output file that cannot be opened. Failed or unknown steps still end
// with 0 and show in their own lines.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 3) return 2;
    // The host must be probed first, because its facts are passed to the binding of the optional
    // functions.
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    BuildLog::SetPath(L"C:\\simhost\\dismprobe.log");
    BuildLog::SetSettings(LogSettings{true, false, 1});

    std::string script;
    if (FILE* f = _wfopen(argv[1], L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) script.append(buffer, n);
        std::fclose(f);
    } else {
        return 3;
    }
    // Opened only after the script has been read, so a missing script leaves an earlier output
    // file untouched.
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) return 4;
    Probe probe;
    std::wstring all = Wide(script);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(L'\n', start);
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::wstring::npos) end = all.size();
        std::wstring line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty()) continue;
        std::string json = probe.Step(Split(line)) + "\n";
        std::fwrite(json.data(), 1, json.size(), out);
        // Flushed after each step, so the lines written so far survive if a later step crashes or
        // the process is killed.
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
