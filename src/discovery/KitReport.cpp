#include "discovery/KitReport.h"

#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {
namespace {

KitCheckReport Failure(std::vector<std::wstring> logLines, std::wstring errorText, int exitCode) {
    KitCheckReport report;
    report.logLines = std::move(logLines);
    report.errorText = std::move(errorText);
    report.exitCode = exitCode;
    return report;
}

}  // namespace

KitSituation ClassifyKit(const DeploymentKit& kit, bool found) {
    if (found) return KitSituation::Found;
    if (kit.kitFolder.empty())
        return kit.addOnRequired ? KitSituation::NotFoundAddOnRequired : KitSituation::NotFound;
    return kit.addOnRequired ? KitSituation::InvalidAddOnRequired : KitSituation::Invalid;
}

KitCheckReport ReportKit(const DeploymentKit& kit, bool found) {
    const int dism = kit.adkDismPresent ? 1 : 0;
    const int addOn = kit.winPEAddOnPresent ? 1 : 0;
    switch (ClassifyKit(kit, found)) {
        case KitSituation::Found: {
            KitCheckReport report;
            report.ok = true;
            report.logLines.push_back(FormatText(Text(IDS_FMT_BUILD_SOURCE).c_str(), kit.kitName.c_str()));
            return report;
        }
        case KitSituation::NotFoundAddOnRequired:
            return Failure({FormatText(Text(IDS_FMT_ERR_ADK_INCOMPLETE_NO_PATH).c_str(), dism, addOn),
                            Text(IDS_ADK_ADDON_HINT)},
                           Text(IDS_ERR_ADK_INCOMPLETE), kExitKitNotFound);
        case KitSituation::NotFound:
            return Failure({Text(IDS_ERR_KIT_NOT_FOUND)}, Text(IDS_ERR_KIT_NOT_FOUND), kExitKitNotFound);
        case KitSituation::InvalidAddOnRequired:
            return Failure({FormatText(Text(IDS_FMT_ERR_ADK_INCOMPLETE).c_str(), dism, addOn), Text(IDS_ADK_ADDON_HINT)},
                           Text(IDS_ERR_ADK_INCOMPLETE), kExitKitNotFound);
        case KitSituation::Invalid:
            break;
    }
    return Failure({FormatText(Text(IDS_FMT_ERR_KIT_PATH_INVALID).c_str(), kit.kitFolder.c_str())},
                   Text(IDS_ERR_KIT_PATH_INVALID), kExitKitNotFound);
}

KitCheckReport CheckWinPEFiles(const DeploymentKit& kit, bool unattended, bool amd64) {
    if (unattended && !(amd64 ? kit.amd64WinPEPresent : kit.x86WinPEPresent)) {
        std::wstring text =
            FormatText(Text(IDS_FMT_ERR_FILE_NOT_FOUND).c_str(), Text(amd64 ? IDS_WINPE_WIM_64 : IDS_WINPE_WIM_32).c_str());
        return Failure({text}, text, kExitWinPEFilesMissing);
    }
    if (!kit.x86WinPEPresent && !kit.amd64WinPEPresent)
        return Failure({Text(IDS_ERR_WINPE_FILES_NOT_FOUND)}, Text(IDS_ERR_WINPE_FILES_NOT_FOUND),
                       kExitWinPEFilesMissing);
    KitCheckReport report;
    report.ok = true;
    return report;
}

}  // namespace qf
