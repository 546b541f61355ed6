// dism.exe with a long progress bar: the child draws the bar on its own
// console, so the program attaches to that console, reads the bar row while
// the child runs, and reads the whole screen once after it has ended.
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/WinHandles.h"
#include "tools/DismOutputParse.h"
#include "tools/DismSession.h"

namespace qf {
namespace {

constexpr int kAttachAttempts = 20;
constexpr DWORD kAttachPauseMs = 100;
constexpr DWORD kPollPauseMs = 250;

std::wstring ReadRow(HANDLE screen, int row, int width) {
    std::vector<wchar_t> text(static_cast<size_t>(width));
    DWORD read = 0;
    COORD at{0, static_cast<SHORT>(row)};
    if (!::ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(width), at, &read)) return {};
    return std::wstring(text.data(), read);
}

// The program's own standard handles are put back after the child's
// console is left: attaching and freeing consoles would otherwise leave
// them pointing at a console that is gone.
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

}  // namespace

bool DismSession::RunDismConsole(const std::wstring& arguments, int32_t phase) {
    outputLines_.clear();
    lastExitCode_ = 0;
    PostProgress(0, 100, phase);
    std::wstring commandLine;
    if (!DismChildCommand(arguments, commandLine)) return false;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    SavedStdHandles saved;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creationFlags_, nullptr,
                          dismFolder_.c_str(), &si, &pi)) {
        return false;
    }
    UniqueHandle process(pi.hProcess), thread(pi.hThread);

    // The program must own no console of its own to attach to the child's.
    // A child that has already ended took its console with it.
    bool attached = false;
    for (int attempt = 0; attempt < kAttachAttempts && !attached; ++attempt) {
        if (::WaitForSingleObject(process.Get(), kAttachPauseMs) == WAIT_OBJECT_0) break;
        attached = ::AttachConsole(pi.dwProcessId) != FALSE;
        if (!attached) {
            ::AllocConsole();
            ::FreeConsole();
        }
    }
    // The attached console's screen, whatever the standard handles point at
    // (a program with redirected output keeps them on its pipes).
    UniqueHandle screen;
    if (attached) {
        screen.Reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    }

    if (screen) {
        int progressRow = -1;
        while (::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0) {
            if (progressRow < 0) {
                for (int row = 0; row < kProgressRowsSearched && progressRow < 0; ++row) {
                    if (IsProgressRow(row, ReadRow(screen.Get(), row, kProgressReadWidth))) progressRow = row;
                }
                if (progressRow < 0) {
                    ::WaitForSingleObject(process.Get(), kPollPauseMs);
                    continue;
                }
            }
            std::optional<int> percent = ParseProgressPercent(ReadRow(screen.Get(), progressRow, kProgressReadWidth));
            if (percent) PostProgress(*percent, 100, phase);
            ::WaitForSingleObject(process.Get(), kPollPauseMs);
        }
    } else {
        ::WaitForSingleObject(process.Get(), INFINITE);
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    lastExitCode_ = code;

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen && ::GetConsoleScreenBufferInfo(screen.Get(), &info)) {
        int width = info.srWindow.Right + 1;
        if (width > kConsoleCaptureWidth) width = kConsoleCaptureWidth;
        for (int row = 0; row <= info.srWindow.Bottom; ++row) {
            std::wstring text = TrimRowRight(ReadRow(screen.Get(), row, width));
            if (!text.empty()) outputLines_.push_back(std::move(text));
        }
    }
    screen.Reset();
    if (attached) ::FreeConsole();
    return true;
}

}  // namespace qf
