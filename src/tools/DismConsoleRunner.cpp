// dism.exe with a long progress bar: the child draws the bar on a console,
// the program reads the bar row while the child runs and the whole screen
// once after it has ended.
//
// The console is the program's own, made before dism.exe starts: a hidden
// helper (cmd.exe reading an empty pipe) creates it, the program attaches
// to it, the helper ends, and dism.exe shares it. The screen outlives a
// dism.exe that fails at once, which a console of the child's own does not
// (it goes with the child, often before anyone could attach to it).
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/ProcessStart.h"
#include "core/WinHandles.h"
#include "process/SystemTools.h"
#include "tools/DismOutputParse.h"
#include "tools/DismSession.h"

namespace qf {
namespace {

constexpr int kAttachAttempts = 20;
constexpr DWORD kAttachPauseMs = 100;
constexpr DWORD kPollPauseMs = 250;
// The helper's console exists within a few milliseconds of its start, but a
// busy machine may take seconds to start the helper at all; the fallback
// that attaches to dism.exe's own console misses a run that ends at once.
constexpr int kKeeperAttachAttempts = 1000;
constexpr DWORD kKeeperAttachPauseMs = 10;
constexpr DWORD kKeeperEndWaitMs = 2000;

std::wstring ReadRow(HANDLE screen, int row, int width) {
    std::vector<wchar_t> text(static_cast<size_t>(width));
    DWORD read = 0;
    COORD at{0, static_cast<SHORT>(row)};
    if (!::ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(width), at, &read)) return {};
    return std::wstring(text.data(), read);
}

// The program's own standard handles are put back after the console is
// left: attaching and freeing consoles would otherwise leave them pointing
// at a console that is gone.
struct SavedStdHandles {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    ~SavedStdHandles() {
        ::SetStdHandle(STD_INPUT_HANDLE, in);
        ::SetStdHandle(STD_OUTPUT_HANDLE, out);
        ::SetStdHandle(STD_ERROR_HANDLE, err);
    }
};

UniqueHandle OpenConsoleHandle(const wchar_t* name, bool inheritable) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, inheritable ? TRUE : FALSE};
    return UniqueHandle(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                      OPEN_EXISTING, 0, nullptr));
}

// A console the program is attached to for one dism.exe run; FreeConsole
// when it goes.
class RunnerConsole {
public:
    RunnerConsole() = default;
    RunnerConsole(const RunnerConsole&) = delete;
    RunnerConsole& operator=(const RunnerConsole&) = delete;
    ~RunnerConsole() {
        screen_.Reset();
        input_.Reset();
        if (attached_) ::FreeConsole();
    }

    // A hidden console (shown when visible) made by the helper and kept by
    // the program's attachment. False: no console of the program's own.
    bool Create(bool visible) {
        // The program must own no console of its own to attach to another.
        ::FreeConsole();
        // The helper reads its commands from a pipe that never gets any, so
        // it waits, and prints nothing: no AutoRun (/d), no prompt (output
        // to NUL).
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, 0)) return false;
        UniqueHandle inRead(r), inWrite(w);
        if (!::SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0)) return false;
        UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                                       0, nullptr));
        if (!nul) return false;
        // Either cmd.exe will do (the 32-bit one for the 32-bit program).
        const std::wstring exe = SystemToolPath(L"cmd.exe");
        const std::wstring line = SystemToolCommandLine(exe, L"/d /q");
        std::vector<wchar_t> command(line.begin(), line.end());
        command.push_back(L'\0');
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        si.wShowWindow = static_cast<WORD>(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        si.hStdInput = inRead.Get();
        si.hStdOutput = nul.Get();
        si.hStdError = nul.Get();
        PROCESS_INFORMATION pi{};
        if (!CreateProcessRetried(exe.c_str(), command.data(), TRUE, visible ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW,
                                  nullptr, &si, &pi)) {
            return false;
        }
        UniqueHandle keeper(pi.hProcess), keeperThread(pi.hThread);
        for (int attempt = 0; attempt < kKeeperAttachAttempts && !attached_; ++attempt) {
            attached_ = ::AttachConsole(pi.dwProcessId) != FALSE;
            if (!attached_ && ::WaitForSingleObject(keeper.Get(), kKeeperAttachPauseMs) == WAIT_OBJECT_0) break;
        }
        // The end of its input ends the helper; the attachment keeps the console.
        inWrite.Reset();
        if (::WaitForSingleObject(keeper.Get(), kKeeperEndWaitMs) != WAIT_OBJECT_0) ::TerminateProcess(keeper.Get(), 0);
        if (!attached_) return false;
        screen_ = OpenConsoleHandle(L"CONOUT$", true);
        input_ = OpenConsoleHandle(L"CONIN$", true);
        return screen_ && input_;
    }

    // The console of a child that has one of its own: up to 20 attempts,
    // until the child has ended (its console went with it).
    bool AttachToChild(HANDLE process, DWORD processId) {
        for (int attempt = 0; attempt < kAttachAttempts && !attached_; ++attempt) {
            if (::WaitForSingleObject(process, kAttachPauseMs) == WAIT_OBJECT_0) break;
            attached_ = ::AttachConsole(processId) != FALSE;
            if (!attached_) {
                ::AllocConsole();
                ::FreeConsole();
            }
        }
        // The attached console's screen, whatever the standard handles point
        // at (a program with redirected output keeps them on its pipes).
        if (attached_) screen_ = OpenConsoleHandle(L"CONOUT$", false);
        return static_cast<bool>(screen_);
    }

    HANDLE Screen() const { return screen_.Get(); }
    HANDLE Input() const { return input_.Get(); }

private:
    bool attached_ = false;
    UniqueHandle screen_, input_;
};

}  // namespace

bool DismSession::RunDismConsole(const std::wstring& arguments, int32_t phase) {
    outputLines_.clear();
    lastExitCode_ = 0;
    PostProgress(0, 100, phase);
    std::wstring commandLine;
    if (!DismChildCommand(arguments, commandLine)) return false;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');

    SavedStdHandles saved;
    RunnerConsole console;
    const bool owned = console.Create((creationFlags_ & CREATE_NO_WINDOW) == 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    DWORD flags = creationFlags_;
    if (owned) {
        // dism.exe shares the program's console: no console of its own.
        flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = console.Input();
        si.hStdOutput = console.Screen();
        si.hStdError = console.Screen();
    }
    PROCESS_INFORMATION pi{};
    if (!CreateProcessRetried(nullptr, line.data(), TRUE, flags, dismFolder_.c_str(), &si, &pi)) {
        return false;
    }
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HANDLE screen = owned || console.AttachToChild(process.Get(), pi.dwProcessId) ? console.Screen() : nullptr;

    if (screen) {
        int progressRow = -1;
        int posted = 0;
        auto findRow = [&] {
            for (int row = 0; row < kProgressRowsSearched && progressRow < 0; ++row) {
                if (IsProgressRow(row, ReadRow(screen, row, kProgressReadWidth))) progressRow = row;
            }
            return progressRow >= 0;
        };
        auto postBar = [&](bool always) {
            std::optional<int> percent = ParseProgressPercent(ReadRow(screen, progressRow, kProgressReadWidth));
            if (percent && (always || *percent != posted)) PostProgress(*percent, 100, phase);
            if (percent) posted = *percent;
        };
        while (::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0) {
            if (progressRow < 0 && !findRow()) {
                ::WaitForSingleObject(process.Get(), kPollPauseMs);
                continue;
            }
            postBar(true);
            ::WaitForSingleObject(process.Get(), kPollPauseMs);
        }
        // The console outlives the child: the bar as it was left (100 percent
        // drawn just before the end) is shown too.
        if (progressRow >= 0 || findRow()) postBar(false);
    } else {
        ::WaitForSingleObject(process.Get(), INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    lastExitCode_ = code;

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen && ::GetConsoleScreenBufferInfo(screen, &info)) {
        int width = info.srWindow.Right + 1;
        if (width > kConsoleCaptureWidth) width = kConsoleCaptureWidth;
        for (int row = 0; row <= info.srWindow.Bottom; ++row) {
            std::wstring text = TrimRowRight(ReadRow(screen, row, width));
            if (!text.empty()) outputLines_.push_back(std::move(text));
        }
    }
    return true;
}

}  // namespace qf
