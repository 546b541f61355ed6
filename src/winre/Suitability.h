// The suitability check of a selected WIM, in its two forms: interactive,
// owned by a window (an error box or a Yes/No question per doubtful point),
// and reporting, on a worker (log lines and warning notes).
#pragma once
#include <windows.h>

#include "winre/SuitabilityRules.h"
#include "winre/WimDetails.h"

namespace qf {

struct WorkerState;

// With an owner and no state: interactive; the first No declines. With a
// state: reporting; a WinRE image is always accepted, and each warning sets
// the state's reply to kSuitabilityWarned. With neither: false, nothing shown.
bool CheckSelectedWim(HWND owner, const WimDetails& details, WorkerState* state);

// The reply a reporting check leaves when it posted a warning.
inline constexpr int kSuitabilityWarned = 4;

// The running Windows as the probe saw it.
SuitabilityHost RunningWindows();

}  // namespace qf
