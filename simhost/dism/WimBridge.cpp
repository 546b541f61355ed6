// The one place where the stand-in reaches Linux: wimlib-imagex runs as a
// Linux program through the host's bridge (simhost/common/LinuxBridge.h).
#include "../common/LinuxBridge.h"
#include "SimDism.h"

namespace simdism {

std::string UnixPath(const std::wstring& windowsPath) { return simhost::UnixPathOf(windowsPath); }

ToolRun RunWimTool(const std::vector<std::string>& args, const std::string& input,
                   const std::function<void(const std::string& outputSoFar)>& onOutput) {
    simhost::LinuxRun linux = simhost::RunLinux(StateFolder() + L"\\jobs", StateFolder() + L"\\bridge.sh",
                                                "/usr/bin/wimlib-imagex", args, input, onOutput);
    ToolRun run;
    run.started = linux.started;
    run.exitCode = linux.exitCode;
    run.output = std::move(linux.output);
    return run;
}

}  // namespace simdism
