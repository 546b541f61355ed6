// The window side of a worker's reply-cell prompt: a status note with a
// message-box code whose text is "caption|message".
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace qf {

struct ProgressNote;

struct PromptText {
    std::wstring caption;
    std::wstring message;
};
// Splits at the first "|"; a text without one is all message, under the
// program's name.
PromptText SplitPromptText(std::wstring_view text, std::wstring_view defaultCaption);
// The same with the numbered program name as the default caption.
PromptText SplitPromptText(std::wstring_view text);

// Shows the prompt (Yes/No, Retry/Cancel or OK by the note's code) owned by
// owner and stores the button pressed in the reply cell. A note of any
// other code is left alone (false).
bool ShowPromptNote(HWND owner, const ProgressNote& note);

}  // namespace qf
