/*
 * Compares a WIM's details with the running Windows and turns the ordered findings into one
 * answer, accept or refuse. With a worker state, the findings are logged and posted and nothing is
 * asked. With only an owner window, they become message boxes, and the first answer other than Yes
 * refuses.
 */
#include "winre/Suitability.h"

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {

SuitabilityHost RunningWindows() {
    const HostInfo& host = Host();
    return {host.major, host.minor, host.build, host.Is64BitWindows()};
}

bool CheckSelectedWim(HWND owner, const WimDetails& details, WorkerState* state) {
    if (!owner && !state) return false;
    std::vector<SuitabilityFinding> findings = SuitabilityFindings(details, RunningWindows(), Text);
    if (state) {
        for (const SuitabilityFinding& f : findings) {
            BuildLog::LogLine(f.logLine);
            PostNote(*state, ProgressNote::Status(f.note, 1));
            if (f.kind == SuitabilityKind::NotWinRE) return false;
            // Reached only past the NotWinRE return, so a refused WIM leaves the reply as it was.
            state->reply.exchange(kSuitabilityWarned);
        }
        return true;
    }
    std::wstring programName = Text(IDS_PROGRAM_NAME);
    std::wstring warning = Text(IDS_SUIT_CAPTION_WARNING);
    for (const SuitabilityFinding& f : findings) {
        if (f.kind == SuitabilityKind::NotWinRE) {
            ::MessageBoxW(owner, f.message.c_str(), programName.c_str(), MB_OK | MB_ICONERROR);
            return false;
        }
        int answer = ::MessageBoxW(owner, f.message.c_str(), warning.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        // MessageBoxW returns 0 when it fails, which also counts as No.
        if (answer != IDYES) return false;
    }
    return true;
}

}  // namespace qf
