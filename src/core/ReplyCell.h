// The process-wide reply cell: how the build and the USB 3 driver download
// ask the wizard a question. Only the wizard worker uses it, so one cell is
// enough; both sides read and write it atomically.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace qf {

struct WorkerState;

std::atomic<int32_t>& ReplyCell();

// Clears the cell and posts a status note with code (kStatusYesNo,
// kStatusRetryCancel, kStatusOk: text is QuestionText(caption, message);
// kStatusLicence) for the window to answer. False when nothing was posted.
bool AskThroughCell(WorkerState& state, int32_t code, std::wstring text);
// Polls the cell every 250 ms until it is not 0 and returns it.
int32_t WaitCell();
// The window's side: the button code (IDOK 1, IDCANCEL 2, IDRETRY 4, IDYES 6,
// IDNO 7), or for the licence question 2 accepted and 1 declined.
void AnswerCell(int32_t answer);

// The answer that stands for "cancel" to a prompt of the given code: IDNO,
// IDCANCEL, IDOK, or licences declined; 0 for codes that are not prompts.
int32_t CellCancelAnswer(int32_t code);

}  // namespace qf
