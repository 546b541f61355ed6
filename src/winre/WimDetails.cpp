/*
 * Reads one WIM into a WimDetails record with two DISM queries, first the image information, then
 * the program listing, and logs the outcome. Each step leaves its result code and loaded flag in
 * the record, which is how callers learn of failure, since nothing is returned. The display texts
 * are set after the first query and refined after the second, so that order matters. One
 * process-wide record is kept for the selected source.
 */
#include "winre/WimDetails.h"

#include <windows.h>

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"
#include "tools/WimQueries.h"

namespace qf {
namespace {

void LogDetail(const std::wstring& text) { BuildLog::LogLine(text, 1, true); }

// Shows the wait cursor for the life of the object, then the arrow.
class WaitCursor {
public:
    explicit WaitCursor(bool show) : show_(show) {
        if (show_) ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
    // Running in the destructor, this restores the arrow on each early return of ReadWimDetails as
    // well.
    ~WaitCursor() {
        if (show_) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool show_;
};

}  // namespace

WimDetails& SelectedWimDetails() {
    static WimDetails details;
    return details;
}

void ReadWimDetails(int mode, WimDetails& details, bool infoOnly, bool waitCursor, const std::wstring& path) {
    // Clearing first puts the result codes back to their nonzero defaults, so a step that is never
    // reached does not show an earlier read's success. It also resets rowIndex.
    details.Clear();
    details.notYetRead = false;
    WaitCursor cursor(waitCursor);
    details.mode = mode;
    // The limit includes the terminator: 2047 characters pass, 2048 are refused.
    if (path.size() >= kWimDetailsPathBuffer) {
        // Cutting it would read another file; the results stay "failed".
        BuildLog::LogLine(FormatText(Text(IDS_WIMD_FMT_WARN_PATH_TOO_LONG).c_str(), static_cast<int>(path.size())));
        return;
    }
    details.fullPath = path;
    SplitWimPath(path, details.folder, details.fileName);

    std::wstring modeName = WimDetailsModeName(mode, Text);
    if (modeName.empty())
        BuildLog::LogLine(FormatText(Text(IDS_WIMD_FMT_LOG).c_str(), path.c_str()));
    else
        BuildLog::LogLine(FormatText(Text(IDS_WIMD_FMT_LOG_MODE).c_str(), modeName.c_str(), path.c_str()));

    DismSession dism;
    const GeneralSettings& general = General();
    details.dismResult = dism.Initialize(L"", static_cast<uint32_t>(general.dismControl), true,
                                         general.dismSaveLog ? Process().paths.dismLogPath : std::wstring(),
                                         general.dismLogLevel);
    if (details.dismResult != kDismOk) {
        BuildLog::LogLine(Text(IDS_WIMD_WARN_DISM_INIT));
        return;
    }

    {
        // The inner block ends this object's life right after the query, before any text or log
        // work.
        RedirectionOff redirection;
        details.informationResult = GetWimInfo(dism, path, details.information);
    }
    if (details.informationResult == kDismOk) {
        details.informationLoaded = true;
        SetInformationTexts(details, Text);
    } else {
        BuildLog::LogLine(Text(IDS_WIMD_WARN_VERSION));
        // Drops whatever a failed query may have filled in. The listing below still runs unless
        // infoOnly is set.
        details.information.Clear();
    }

    if (infoOnly) {
        LogDetail(WimSummaryLine(details, Text));
        dism.Shutdown();
        return;
    }

    {
        RedirectionOff redirection;
        details.programListResult = ListImagePrograms(dism, path, details.programs);
    }
    if (details.programListResult == kDismTooOld) {
        LogDetail(Text(IDS_WIMD_LISTING_UNSUPPORTED));
        LogDetail(WimVersionDetailLine(details, Text));
    } else if (details.programListResult != kDismOk) {
        // The exit code is read only for the result that stands for one; other failures log 0.
        unsigned exitCode = details.programListResult == kDismExitCode ? dism.LastExitCode() : 0;
        BuildLog::LogLine(FormatText(Text(IDS_WIMD_FMT_WARN_PROGRAMS).c_str(), details.programListResult, exitCode));
        LogDetail(WimVersionDetailLine(details, Text));
    } else {
        details.programListLoaded = true;
        // Must follow SetInformationTexts, because it replaces the type and version texts but
        // keeps the service pack and architecture.
        RefineWimTexts(details, Text);
        LogDetail(WimSummaryLine(details, Text));
        if (IsBuilderImage(details.programs)) LogDetail(ProgramStatusLine(details.programs, Text));
    }
    dism.Shutdown();
}

}  // namespace qf
