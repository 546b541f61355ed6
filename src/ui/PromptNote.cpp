#include "ui/PromptNote.h"

#include "core/ProgressNote.h"
#include "core/ReplyCell.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {

PromptText SplitPromptText(std::wstring_view text, std::wstring_view defaultCaption) {
    const size_t bar = text.find(L'|');
    if (bar == std::wstring_view::npos) return PromptText{std::wstring(defaultCaption), std::wstring(text)};
    return PromptText{std::wstring(text.substr(0, bar)), std::wstring(text.substr(bar + 1))};
}

PromptText SplitPromptText(std::wstring_view text) {
    return SplitPromptText(text, ResourceText::Load(IDS_PROGRAM_NAME).Wide());
}

bool ShowPromptNote(HWND owner, const ProgressNote& note) {
    UINT buttons;
    switch (note.code) {
        case kStatusYesNo: buttons = MB_YESNO | MB_ICONQUESTION; break;
        case kStatusRetryCancel: buttons = MB_RETRYCANCEL | MB_ICONWARNING; break;
        case kStatusOk: buttons = MB_OK | MB_ICONINFORMATION; break;
        default: return false;
    }
    const PromptText prompt = SplitPromptText(note.text);
    const int answer = ::MessageBoxW(owner, prompt.message.c_str(), prompt.caption.c_str(), buttons | MB_SETFOREGROUND);
    // A box that could not be shown answers nothing a worker could go on with.
    AnswerCell(answer != 0 ? answer : CellCancelAnswer(note.code));
    return true;
}

}  // namespace qf
