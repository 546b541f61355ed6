// The unattended build: a whole build without the wizard's questions.
#pragma once

namespace qf {

enum class UnattendedEntry {
    CommandLine = 0,  // /build or /create; required files, settings file and checks done
    CvwBootWim = 1,   // the Boot WIM command needs the CVW BootWIM built first
    CvwWinRE = 2,     // the Boot WIM command needs the CVW WinRE built first
};

// Runs the build; the exit code carries the result.
void RunUnattendedBuild(UnattendedEntry entry);

}  // namespace qf
