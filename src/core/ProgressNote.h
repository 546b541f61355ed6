// What a worker thread sends to its window: heap records carried in posted
// messages. The worker allocates a record and gives it up when it posts it;
// from then on the receiving window owns it and frees it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace qf {

// Window messages of the worker protocol (WM_APP is 0x8000).
inline constexpr unsigned int kAppMessage = 0x8000;
inline constexpr unsigned int kNoteMessage = kAppMessage + 100;      // wparam = ProgressNote*
inline constexpr unsigned int kQuestionMessage = kAppMessage + 101;  // wparam = ReplyRequest*
inline constexpr unsigned int kPathsStepMessage = kAppMessage + 4;   // wparam = step 1 to 5
inline constexpr unsigned int kFoundWimMessage = kAppMessage + 5;
inline constexpr unsigned int kSearchDoneMessage = kAppMessage + 6;
inline constexpr unsigned int kLoadPageMessage = kAppMessage + 1;    // sent by a page to itself
inline constexpr unsigned int kSavePageMessage = kAppMessage + 3;

enum NoteKind : int32_t {
    kNoteStatus = 0,
    kNoteProgress = 1,
    kNoteFinished = 2,
    // A window may give further kinds a meaning for its own worker.
};

// Codes of a status note.
enum StatusCode : int32_t {
    kStatusText = 0,
    kStatusYesNo = 1,        // text "caption|message"; answer IDYES 6 or IDNO 7
    kStatusRetryCancel = 2,  // answer IDRETRY 4 or IDCANCEL 2
    kStatusOk = 3,           // answer IDOK 1
    kStatusLicence = 4,      // answer 2 accepted, 1 declined
};

inline constexpr int32_t kNoOverall = -1;

struct ProgressNote {
    int32_t kind = kNoteStatus;
    std::wstring text;
    std::wstring detail;
    int32_t position = 0;
    int32_t range = 0;
    int32_t overall = kNoOverall;  // -1: not given
    int32_t code = 0;

    ProgressNote() = default;
    ProgressNote(int32_t noteKind, std::wstring noteText, int32_t noteCode = 0)
        : kind(noteKind), text(std::move(noteText)), code(noteCode) {}

    static std::unique_ptr<ProgressNote> Status(std::wstring text, int32_t code = kStatusText);
    static std::unique_ptr<ProgressNote> Progress(int32_t position, int32_t range, int32_t overall,
                                                  int32_t code = 0);
    static std::unique_ptr<ProgressNote> Finished(std::wstring text, int32_t code = 0);
};

// A question for the Boot WIM and extraction windows; the kinds are theirs.
struct ReplyRequest {
    int32_t kind = 0;
    std::wstring text;
    std::wstring detail;
    int32_t value = 0;

    ReplyRequest() = default;
    ReplyRequest(int32_t requestKind, std::wstring requestText, std::wstring requestDetail = {},
                 int32_t requestValue = 0)
        : kind(requestKind), text(std::move(requestText)), detail(std::move(requestDetail)),
          value(requestValue) {}
};

// The receiving window takes a record out of a message's wparam; the record
// is freed when the returned owner goes.
std::unique_ptr<ProgressNote> TakeNote(uintptr_t wparam);
std::unique_ptr<ReplyRequest> TakeRequest(uintptr_t wparam);

// The text of a message-box request: caption, "|", message.
std::wstring QuestionText(const std::wstring& caption, const std::wstring& message);

}  // namespace qf
