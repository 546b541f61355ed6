// The decisions the command line drives: which of the four paths runs, and
// whether the Boot WIM and build commands are valid. Pure logic on a
// CommandLine; the caller logs, sets the exit code and shows windows.
#pragma once
#include "app/UsageText.h"
#include "process/CommandLine.h"

namespace qf {

enum class MainPath {
    BootWim,       // exactly one of bootwim/build/create, and it is bootwim
    Build,         // exactly one, and it is build or create
    GeneralUsage,  // "?" without a command
    Wizard,        // nothing left unaccounted for
    Invalid,       // exit code 9 and the general usage with the error
};

// Declares the language option (free: it never makes a line invalid).
void DeclareLanguageOption(CommandLine& line);

// Declares the main options and, for a command, re-declares that command's
// options after a Reset; returns the path to take.
MainPath ChooseMainPath(CommandLine& line);

// What a command does after its checks.
struct CommandVerdict {
    bool valid = true;         // false: exit code 9, "Unknown or invalid parameter(s)" logged
    bool showUsage = false;    // show `usage` and end (asked for, or invalid without cvw)
    UsageVariant usage = UsageVariant::General;
    bool run = false;          // go on with the operation
};

// The Boot WIM command's checks; for /reset and /remove it re-declares the
// few options they accept, so the line's claims change.
CommandVerdict CheckBootWimCommand(CommandLine& line);

// The build command's checks (after the required-files check passed).
CommandVerdict CheckBuildCommand(const CommandLine& line);

}  // namespace qf
