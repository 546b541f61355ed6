#include "app/Dispatch.h"

#include "app/ProcessState.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "ui/res/TextIds.h"

namespace qf {

// The command-line grammar is not there yet: every argument is unknown, so
// every command line with arguments is refused as invalid.
bool DispatchCommandLine(const std::vector<std::wstring>& arguments, const std::wstring& commandLine) {
    (void)arguments;
    BuildLog::LogText(IDS_INITIALIZATION_COMPLETE);
    BuildLog::LogLine(FormatText(ResourceText::Load(IDS_FMT_PROCESSING_COMMAND).Wide(), commandLine.c_str()));
    Process().exitCode = kExitInvalidCommandLine;
    BuildLog::LogText(IDS_ERR_INVALID_COMMAND_LINE);
    return false;
}

}  // namespace qf
