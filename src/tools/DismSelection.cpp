#include "tools/DismSelection.h"

#include <windows.h>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "process/SystemTools.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"

namespace qf {
int InitializeDismForBuild(DismSession& session, const DismSelection& selection,
                           const std::wstring& programFolder, WorkerState* progressWindow) {
    std::wstring start = FormatText(L"%s (%d,%d)", Text(IDS_INITIALIZING_DISM).c_str(), selection.useDismApi ? 1 : 0,
                                    static_cast<int>(selection.dismControl));
    BuildLog::LogLine(start);
    if (progressWindow) PostNote(*progressWindow, ProgressNote::Status(start));

    const HostInfo& host = Host();
    DismHostFacts facts{host.major, host.minor, host.Is64BitWindows()};
    DismChoice choice = ChooseDism(selection, facts);
    if (choice.usingInstalled) BuildLog::LogText(IDS_USING_INSTALLED_DISM);
    if (choice.usingX64) {
        std::wstring line = Text(IDS_USING_X64_DISM);
        if (choice.apiDisabledForX64) line += L" " + Text(IDS_DISABLING_DISM_API);
        BuildLog::LogLine(line);
    }
    if (choice.apiDisabledForWin10Kit) BuildLog::LogText(IDS_INFO_DISM_API_WIN10_KIT);

    const std::wstring folder = DismFolderPath(choice, selection, SystemWindowsFolder(), sizeof(void*) == 8);
    const std::wstring logPath = selection.dismSaveLog ? programFolder + L"\\DISM.log" : std::wstring();
    int result = session.Initialize(folder, selection.dismControl, !choice.useApi, logPath, selection.dismLogLevel);
    if (result != kDismOk) {
        BuildLog::LogLine(FormatText(L"%s (%d)", Text(IDS_ERR_DISM_INIT_FAILED).c_str(), result));
        session.Shutdown();
        return result;
    }
    for (const std::wstring& line : session.OutputLines()) {
        if (!line.empty()) BuildLog::LogLine(line, 1, true);
    }
    BuildLog::LogLine(FormatText(Text(IDS_FMT_DISM_INITIALIZED).c_str(),
                                 session.Mode() == kDismModeApi ? L"A" : L"E"));
    return kDismOk;
}

}  // namespace qf
