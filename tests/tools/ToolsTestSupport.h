// Shared pieces of the process runner and DISM tests: a sandboxed log, a
// window that collects posted progress notes, and a folder holding the test
// child as dism.exe.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "support/TestFiles.h"

namespace qf::test {

// The log goes to a temporary file for the test's length.
struct LogSandbox {
    TempDir dir;
    std::wstring path = dir.File(L"QFWinPE.log");
    LogSettings saved = BuildLog::Settings();
    std::wstring savedPath = BuildLog::Path();
    LogSandbox() {
        BuildLog::SetPath(path);
        BuildLog::SetSettings(LogSettings{true, false, 1});
    }
    ~LogSandbox() {
        BuildLog::SetSettings(saved);
        BuildLog::SetPath(savedPath);
    }
    std::string Text() const { return ReadBytes(path); }
};

// A message-only window on the test thread; notes posted to it are taken
// out of the queue by Take.
class NoteWindow {
public:
    NoteWindow() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        state.window = window_;
    }
    ~NoteWindow() {
        Take();
        ::DestroyWindow(window_);
    }
    std::vector<ProgressNote> Take() {
        std::vector<ProgressNote> notes;
        MSG msg;
        while (::PeekMessageW(&msg, window_, kNoteMessage, kNoteMessage, PM_REMOVE)) {
            notes.push_back(*TakeNote(msg.wParam));
        }
        return notes;
    }
    WorkerState state;

private:
    HWND window_ = nullptr;
};

inline std::wstring TestChild() { return ExeFolder() + L"\\testchild.exe"; }

// A folder with the test child as dism.exe; the child records each of its
// command lines in calls.txt there.
struct ChildDism {
    TempDir dir;
    ChildDism() { ::CopyFileW(TestChild().c_str(), dir.File(L"dism.exe").c_str(), FALSE); }
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::string all = ReadBytes(dir.File(L"calls.txt"));
        if (all == "<missing>") return lines;
        size_t start = 0, end;
        while ((end = all.find('\n', start)) != std::string::npos) {
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    std::string Exe() const {
        std::string exe;
        for (wchar_t c : dir.File(L"dism.exe")) exe += static_cast<char>(c);
        return "\"" + exe + "\"";
    }
};

}  // namespace qf::test
