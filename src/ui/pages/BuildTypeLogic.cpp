/*
 * Decides what the two build type pages offer and which build type results, from plain facts
 * passed in by the caller. WinReTypeShow works out what is allowed, builds the status line through
 * WinReStatusText, and then moves the build type to boot media when its radio would be disabled.
 * WinReTypeOfRadio is the way back, from the radio picked on the page to a build type.
 * WinPeTypeShow does the same kind of work for the architecture and the boot file box. No state is
 * kept between calls.
 */
#include "ui/pages/BuildTypeLogic.h"

#include "build/BuildConfig.h"
#include "res/ResourceIds.h"
#include "res/TextIds.h"
#include "winre/WimDetails.h"

namespace qf {
namespace {

bool HasEntry(const ImageProgramEntry& e) { return e.present || e.p1 != 0; }

// Both CVW types share one radio, so the way back in WinReTypeOfRadio needs the BootWIM mode to
// tell them apart.
int RadioOf(int buildType) {
    switch (buildType) {
        case kBuildModifyWinRE: return IDC_TYPE_MODIFY;
        case kBuildRestoreWinRE: return IDC_TYPE_RESTORE;
        case kBuildBootFile: return IDC_TYPE_BOOT_FILE;
        case kBuildCvwBootWim:
        case kBuildCvwWinRE: return IDC_TYPE_CVW;
        default: return IDC_TYPE_MEDIA;
    }
}

}  // namespace

std::wstring WinReStatusText(const WinReTypeFacts& f, PageTextLoader text) {
    // The first matching case wins, so a skipped check hides a missing WinRE; the null test on
    // programs also has to come before the dereference below.
    if (f.skipStatusCheck) return text(IDS_PG_STATUS_NOT_CHECKED);
    if (!f.installedLocated || f.programs == nullptr) return text(IDS_PG_STATUS_NOT_FOUND);
    if (f.windows7) return text(IDS_PG_STATUS_WIN7);
    const ImagePrograms& p = *f.programs;
    const ImageProgramEntry* build = HasEntry(p[kImageQFWinREBuild])   ? &p[kImageQFWinREBuild]
                                     : HasEntry(p[kImageQFWinPEBuild]) ? &p[kImageQFWinPEBuild]
                                                                       : nullptr;
    if (build == nullptr) return text(p.isRecoveryEnvironment ? IDS_PG_STATUS_WINRE : IDS_PG_STATUS_WINPE);
    // The blank after the name is meant for what follows. A build that is not 64-bit and has no
    // Corvane adds nothing, and the loop at the end strips the blank again.
    std::wstring line = text(build == &p[kImageQFWinREBuild] ? IDS_PG_STATUS_QFWINRE : IDS_PG_STATUS_QFWINPE) + L" ";
    if (build->is64Bit) line += text(IDS_PG_STATUS_X64);
    if (HasEntry(p[kImageCorvane]))
        line += text(IDS_PG_STATUS_WITH_CORVANE) + L" " + ProgramVersionText(p[kImageCorvane], false, text);
    while (!line.empty() && line.back() == L' ') line.pop_back();
    return line;
}

WinReTypeView WinReTypeShow(const WinReTypeFacts& f, PageTextLoader text) {
    WinReTypeView v;
    v.buildType = f.buildType;
    v.modifyAllowed = f.installedLocated && (!f.useSelectedWim || (f.selectedWimSet && f.allowReplace));
    if (!v.modifyAllowed && v.buildType == kBuildModifyWinRE) v.buildType = kBuildBootMedia;
    v.modifyEnabled = v.modifyAllowed && f.winreDelivery;
    v.statusText = WinReStatusText(f, text);

    v.cvwText = text(IDS_PG_CVW_RADIO) + text(f.cvwBootWimMode ? IDS_PG_CVW_BOOTWIM_SUFFIX : IDS_PG_CVW_WINRE_SUFFIX);
    bool cvwAllowed = f.corvaneUsable && f.qfLauncherUsable && (f.installedLocated || f.cvwBootWimMode);
    // CVW into WinRE with a selected WIM also needs the permission to replace; the BootWIM mode
    // does not, and it does without an installed WinRE too.
    if (f.useSelectedWim && !f.cvwBootWimMode) cvwAllowed = cvwAllowed && f.allowReplace;
    v.cvwEnabled = cvwAllowed && f.winreDelivery;

    const bool restoreAllowed = f.useSelectedWim ? f.selectedWimSet && f.allowReplace
                                                 : f.installedLocated && f.backupPresent;
    v.restoreEnabled = restoreAllowed && f.winreDelivery;
    // Follows restoreAllowed and not restoreEnabled, so the texts can name the selected WIM even
    // while the radio is disabled for lack of the delivery.
    v.selectedRestoreTexts = f.useSelectedWim && restoreAllowed;
    v.bootFileEnabled = f.bootFileSupport;

    // A type whose radio the page disables would be built anyway: boot
    // media, the type every machine allows, takes its place.
    v.selected = RadioOf(v.buildType);
    const bool enabled = v.selected == IDC_TYPE_MEDIA       ? true
                         : v.selected == IDC_TYPE_MODIFY    ? v.modifyEnabled
                         : v.selected == IDC_TYPE_RESTORE   ? v.restoreEnabled
                         : v.selected == IDC_TYPE_BOOT_FILE ? v.bootFileEnabled
                                                            : v.cvwEnabled;
    if (!enabled) {
        v.buildType = kBuildBootMedia;
        v.selected = IDC_TYPE_MEDIA;
    }
    return v;
}

int WinReTypeOfRadio(int radio, bool cvwBootWimMode, int current) {
    switch (radio) {
        case IDC_TYPE_MODIFY: return kBuildModifyWinRE;
        case IDC_TYPE_MEDIA: return kBuildBootMedia;
        case IDC_TYPE_RESTORE: return kBuildRestoreWinRE;
        case IDC_TYPE_BOOT_FILE: return kBuildBootFile;
        case IDC_TYPE_CVW: return cvwBootWimMode ? kBuildCvwBootWim : kBuildCvwWinRE;
        default: return current;
    }
}

WinPeTypeView WinPeTypeShow(bool kitX86, bool kitAmd64, int architecture, bool bootFileFlag, bool bootFileSupport) {
    WinPeTypeView v;
    v.x86Enabled = kitX86;
    v.amd64Enabled = kitAmd64;
    v.architecture = architecture;
    // A missing kit forces the other architecture. With neither kit the second test has the last
    // word and gives x86.
    if (!kitX86) v.architecture = kArchAmd64;
    if (!kitAmd64) v.architecture = kArchX86;
    v.bootFileChecked = bootFileFlag;
    v.bootFileEnabled = bootFileSupport;
    return v;
}

}  // namespace qf
