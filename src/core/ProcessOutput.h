// The output lines and exit code of the last child process, shared by the
// process runner (which fills them) and the log (which writes them). Used by
// one worker at a time.
#pragma once
#include <string>
#include <vector>

namespace qf {

struct ProcessOutput {
    std::vector<std::wstring> lines;
    unsigned long lastExitCode = 0;
};

ProcessOutput& LastProcessOutput();

}  // namespace qf
