// The Boot WIM operation started from the command line.
#pragma once
#include "process/CommandLine.h"

namespace qf {

// Runs a Boot WIM command whose checks passed: fills the operation's request
// from the command line (CVW modes, paths made absolute) and shows the
// progress window until it closes. The exit code carries the result.
void RunBootWimOperation(const CommandLine& line);

}  // namespace qf
