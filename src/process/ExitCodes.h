// The process exit codes of start-up, apart from the process state so that
// the command-line logic can be checked without Windows headers.
#pragma once

namespace qf {

// Exit codes of start-up; the operations add theirs.
enum ExitCodes : int {
    kExitSuccess = 0,
    kExitRequiredFilesMissing = 2,
    kExitWindowsTooOld = 3,
    kExitRequiredFunctionMissing = 4,
    kExitInvalidCommandLine = 9,
};

}  // namespace qf
