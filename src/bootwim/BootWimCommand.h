// The Boot WIM operation started from the command line.
#pragma once
#include "process/CommandLine.h"

namespace qf {

// What the command needs from the layers above it.
struct BootWimCommandHooks {
    // The unattended build of a CVW mode's WIM: 1 CVW BootWIM, 2 CVW WinRE.
    void (*runUnattendedBuild)(int entry) = nullptr;
    // Shows the progress window (hidden with quiet) until it closes.
    void (*showProgressWindow)(bool quiet) = nullptr;
};

// Runs a Boot WIM command whose checks passed: fills the operation's request
// from the command line (CVW modes, paths made absolute) and shows the
// progress window until it closes. The exit code carries the result.
void RunBootWimOperation(const CommandLine& line, const BootWimCommandHooks& hooks);

}  // namespace qf
