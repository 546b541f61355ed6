#include "app/UnattendedRules.h"

#include "app/UnattendedBuild.h"
#include "build/BuildConfig.h"

namespace qf {

UnattendedChoice ChooseUnattendedBuild(UnattendedEntry entry, const UnattendedRequest& request) {
    UnattendedChoice choice;
    choice.projectType = kProjectQFWinRE;
    choice.architecture = kArchAmd64;
    choice.buildType = kBuildBootMedia;
    switch (entry) {
        case UnattendedEntry::CvwBootWim: choice.buildType = kBuildCvwBootWim; return choice;
        case UnattendedEntry::CvwWinRE: choice.buildType = kBuildCvwWinRE; return choice;
        case UnattendedEntry::CommandLine: break;
    }
    if (request.cvw) {
        if (request.cvwValue == 1) {
            choice.buildType = kBuildCvwBootWim;
        } else if (request.useCvwBootWim) {
            choice.buildType = kBuildCvwBootWim;
            choice.switchedToBootWim = true;
        } else {
            choice.buildType = kBuildCvwWinRE;
        }
        choice.testRebuild = !request.rebuild;
        return choice;
    }
    // A CVW mode is always the 64-bit QFWinRE; these count only without it.
    if (request.qfwinpe) {
        choice.projectType = kProjectQFWinPE;
        if (request.x86) choice.architecture = kArchX86;
    }
    return choice;
}

UnattendedTitles UnattendedPageTitles(int projectType, int architecture, int buildType,
                                      const std::wstring& requirementsBase, const std::wstring& creatingBase) {
    std::wstring suffix;
    if (projectType == kProjectQFWinPE) {
        suffix = architecture == kArchX86 ? L" - QFWinPE (x86)" : L" - QFWinPE (AMD64)";
    } else {
        suffix = L" - QFWinRE";
        if (buildType == kBuildCvwBootWim) suffix += L" (CVW BootWIM)";
        if (buildType == kBuildCvwWinRE) suffix += L" (CVW WinRE)";
    }
    return {requirementsBase + suffix, creatingBase + suffix};
}

}  // namespace qf
