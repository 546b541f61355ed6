// A message-only window on the test's thread that collects what a worker
// posted to it: notes (kept as copies, freed) and found-WIM records.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "core/ProgressNote.h"
#include "winre/WimDetails.h"

namespace qf::test {

class PostedRecords {
public:
    PostedRecords() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~PostedRecords() {
        Drain();
        ::DestroyWindow(window_);
    }
    PostedRecords(const PostedRecords&) = delete;
    PostedRecords& operator=(const PostedRecords&) = delete;

    HWND Handle() const { return window_; }

    // Takes every queued message of the window.
    void Drain() {
        MSG message;
        while (::PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
            if (message.message == kNoteMessage) {
                notes.push_back(*TakeNote(message.wParam));
            } else if (message.message == kFoundWimMessage) {
                std::unique_ptr<WimDetails> record(reinterpret_cast<WimDetails*>(message.wParam));
                found.push_back(*record);
            } else if (message.message == kSearchDoneMessage) {
                ++searchDone;
            }
        }
    }

    std::vector<ProgressNote> notes;
    std::vector<WimDetails> found;
    int searchDone = 0;

private:
    HWND window_ = nullptr;
};

}  // namespace qf::test
