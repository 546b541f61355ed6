#include "core/ReplyCell.h"

#include <windows.h>

#include "core/BackgroundWorker.h"

namespace qf {

std::atomic<int32_t>& ReplyCell() {
    static std::atomic<int32_t> cell{0};
    return cell;
}

bool AskThroughCell(WorkerState& state, int32_t code, std::wstring text) {
    ReplyCell().exchange(0);
    return PostNote(state, ProgressNote::Status(std::move(text), code));
}

int32_t WaitCell() {
    for (;;) {
        int32_t answer = ReplyCell().load();
        if (answer != 0) return answer;
        ::Sleep(250);
    }
}

void AnswerCell(int32_t answer) { ReplyCell().exchange(answer); }

int32_t CellCancelAnswer(int32_t code) {
    switch (code) {
    case kStatusYesNo: return IDNO;
    case kStatusRetryCancel: return IDCANCEL;
    case kStatusOk: return IDOK;
    case kStatusLicence: return 1;
    default: return 0;
    }
}

}  // namespace qf
