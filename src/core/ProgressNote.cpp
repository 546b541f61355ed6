#include "core/ProgressNote.h"

#include <windows.h>

namespace qf {

static_assert(kAppMessage == WM_APP);
static_assert(kNoteMessage == 32868 && kQuestionMessage == 32869 && kPathsStepMessage == 32772);

std::unique_ptr<ProgressNote> ProgressNote::Status(std::wstring text, int32_t code) {
    return std::make_unique<ProgressNote>(kNoteStatus, std::move(text), code);
}

std::unique_ptr<ProgressNote> ProgressNote::Progress(int32_t position, int32_t range, int32_t overall,
                                                     int32_t code) {
    auto note = std::make_unique<ProgressNote>(kNoteProgress, std::wstring(), code);
    note->position = position;
    note->range = range;
    note->overall = overall;
    return note;
}

std::unique_ptr<ProgressNote> ProgressNote::Finished(std::wstring text, int32_t code) {
    return std::make_unique<ProgressNote>(kNoteFinished, std::move(text), code);
}

std::unique_ptr<ProgressNote> TakeNote(uintptr_t wparam) {
    return std::unique_ptr<ProgressNote>(reinterpret_cast<ProgressNote*>(wparam));
}

std::unique_ptr<ReplyRequest> TakeRequest(uintptr_t wparam) {
    return std::unique_ptr<ReplyRequest>(reinterpret_cast<ReplyRequest*>(wparam));
}

std::wstring QuestionText(const std::wstring& caption, const std::wstring& message) {
    return caption + L"|" + message;
}

}  // namespace qf
