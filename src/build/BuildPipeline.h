// The build worker: the frame that turns the build configuration into its
// product, from the source copy through mounting, the stages, saving or
// discarding, unmounting and optimizing to the delivery.
#pragma once
#include <cstdint>
#include <string>

namespace qf {

struct WorkerState;
struct BuildRun;

// The wizard worker's function after a requirements check: reads the
// primary build configuration, posts its notes to the state's window, asks
// through the reply cell, and ends with one finished note ("Done" 0 or 1, or
// 2 with the failure text). Unattended it asks nothing and sets the process
// exit code of a failure.
void BuildWorker(WorkerState& state);

// Every prompt of a build. Unattended: the answer is IDCANCEL (2) at once,
// nothing posted or logged. Otherwise the prompt is posted through the reply
// cell (code kStatusRetryCancel or kStatusOk), its "User prompt: ..." line
// logged, and the answer awaited; a prompt that cannot be posted is
// answered IDCANCEL, since no window will ever answer it.
int32_t AskUser(BuildRun& run, int32_t code, const std::wstring& caption, const std::wstring& message);

}  // namespace qf
