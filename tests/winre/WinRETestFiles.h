// Shared by the WinRE update and restore tests: planted files, the notes a
// worker posts, and file operations that misbehave on one chosen step.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/ProgressNote.h"
#include "support/TestFiles.h"
#include "winre/FileOperations.h"

namespace qf::winretest {

inline void Plant(const std::wstring& path, const std::string& bytes) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    test::WriteBytes(path, bytes);
}

inline std::string Content(const std::wstring& path) {
    return test::Exists(path) ? test::ReadBytes(path) : "<missing>";
}

inline std::string Pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed * 101 + i / 977) & 0xFF);
    return bytes;
}

// A message-only window that collects the notes posted to it.
class NoteSink {
public:
    NoteSink() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~NoteSink() {
        Drain();
        ::DestroyWindow(window_);
    }
    HWND Window() const { return window_; }
    std::vector<ProgressNote> Drain() {
        std::vector<ProgressNote> notes;
        MSG msg;
        while (::PeekMessageW(&msg, window_, kNoteMessage, kNoteMessage, PM_REMOVE)) notes.push_back(*TakeNote(msg.wParam));
        return notes;
    }

private:
    HWND window_ = nullptr;
};

// The log of one test in its temporary folder; the process's log path
// comes back afterwards.
class TestLog {
public:
    explicit TestLog(const std::wstring& path) : path_(path), saved_(BuildLog::Path()) {
        BuildLog::Open(path, {true, false, 1});
    }
    ~TestLog() { BuildLog::SetPath(saved_); }
    std::string Text() const { return Content(path_); }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::wstring path_;
    std::wstring saved_;
};

// The system's operations, each of which a test may replace; a copy fault
// is chosen by the copy's target.
struct PlayedOps {
    FileOperations ops = SystemFileOperations();
    std::vector<std::wstring> copies;  // "source>target" in order

    PlayedOps(const PlayedOps&) = delete;
    PlayedOps& operator=(const PlayedOps&) = delete;
    PlayedOps() {
        FileOperations real = SystemFileOperations();
        ops.copy = [this, real](const std::wstring& s, const std::wstring& t, WorkerState& state, int32_t stage,
                                uint32_t& error) {
            copies.push_back(s + L">" + t);
            if (copyFault) {
                int outcome = copyFault(s, t, error);
                if (outcome >= 0) return outcome == 1;
            }
            return real.copy(s, t, state, stage, error);
        };
    }
    // -1: the real copy; 0: failed (error set); 1: "succeeded" (the fault
    // wrote what it wanted).
    std::function<int(const std::wstring& source, const std::wstring& target, uint32_t& error)> copyFault;
};

}  // namespace qf::winretest
