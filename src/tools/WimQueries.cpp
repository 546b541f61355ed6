#include "tools/WimQueries.h"

#include "core/BuildLog.h"
#include "tools/DismSession.h"

namespace qf {
namespace {

// A path is placed in double quotes; one that holds a quote is refused.
bool UsablePath(const std::wstring& path) { return !path.empty() && path.find(L'"') == std::wstring::npos; }

}  // namespace

// Both empty the session's output first, so that an early return never
// leaves the lines of an earlier command for the caller's log.
int GetWimInfo(DismSession& dism, const std::wstring& wimPath, WimInfo& info) {
    info.Clear();
    dism.BeginOperation();
    if (dism.Mode() == kDismModeNone) return kDismNotInitialized;
    if (!UsablePath(wimPath)) return kDismFailed;
    if (!dism.RunDismCaptured(FormatText(L"/English /Get-WimInfo /WimFile:\"%s\" /Index:1", wimPath.c_str())))
        return kDismFailed;
    if (dism.LastExitCode() != 0) return kDismExitCode;
    return ParseWimInfoOutput(dism.OutputLines(), info) ? kDismOk : kDismNoVersion;
}

int ListImagePrograms(DismSession& dism, const std::wstring& wimPath, ImagePrograms& programs) {
    dism.BeginOperation();
    if (dism.Mode() == kDismModeNone) return kDismNotInitialized;
    if (!UsablePath(wimPath)) return kDismFailed;
    programs.Clear();
    DismVersionNumbers version = dism.DismVersion();
    if (version.major < 6 || (version.major == 6 && version.minor < 2)) {
        programs.dismTooOld = true;
        return kDismTooOld;
    }
    if (!dism.RunDismListing(FormatText(L"/List-Image /ImageFile:\"%s\" /Index:1", wimPath.c_str()), programs))
        return kDismFailed;
    if (dism.LastExitCode() != 0) return kDismExitCode;
    FinishImagePrograms(programs);
    return kDismOk;
}

}  // namespace qf
