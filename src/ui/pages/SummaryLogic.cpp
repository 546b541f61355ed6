/*
 * Composes the text of the summary page and the closing page from the project and build type.
 * SummaryText joins a caption and a value for each choice; CompleteShow picks the title, the
 * closing text and what the Finish button does. Both work on their arguments alone, so
 * CompleteShow can be asked again when Finish is pressed and gives the same answer for the same
 * types.
 */
#include "ui/pages/SummaryLogic.h"

#include "build/BuildConfig.h"
#include "res/TextIds.h"

namespace qf {
namespace {

unsigned BuildTypeText(int buildType) {
    switch (buildType) {
        case kBuildModifyWinRE: return IDS_PG_TYPE_MODIFY;
        case kBuildRestoreWinRE: return IDS_PG_TYPE_RESTORE;
        case kBuildBootFile: return IDS_PG_TYPE_BOOT_FILE;
        case kBuildCvwBootWim: return IDS_PG_TYPE_CVW_BOOTWIM;
        case kBuildCvwWinRE: return IDS_PG_TYPE_CVW_WINRE;
        default: return IDS_PG_TYPE_MEDIA;
    }
}

}  // namespace

std::wstring SummaryText(const SummaryFacts& f, PageTextLoader text) {
    std::wstring out;
    auto line = [&](const std::wstring& s) { out += s + L"\r\n\r\n"; };
    if (f.projectType == kProjectQFWinPE) {
        line(text(IDS_PG_SUM_PROJECT) + text(IDS_PG_SUM_QFWINPE));
        line(text(IDS_PG_SUM_ARCH) + text(f.architecture == kArchAmd64 ? IDS_PG_SUM_AMD64 : IDS_PG_SUM_X86));
        // A QFWinPE project reads its boot file flag here, not the build type that the other
        // branch maps through BuildTypeText.
        line(text(IDS_PG_SUM_TYPE) + L" " + text(f.bootFileFlag ? IDS_PG_TYPE_BOOT_FILE : IDS_PG_TYPE_MEDIA));
    } else {
        line(text(IDS_PG_SUM_PROJECT) + text(IDS_PG_SUM_QFWINRE));
        line(text(IDS_PG_SUM_TYPE) + L" " + text(BuildTypeText(f.buildType)));
    }
    line(text(IDS_PG_SUM_SOURCE) + L" " + f.source);
    return out;
}

CompleteView CompleteShow(int projectType, int buildType, PageTextLoader text) {
    CompleteView v;
    v.finishReadsExit = buildType != kBuildBootMedia;
    v.startsMediaWriter = buildType == kBuildBootMedia;
    // The project is tested as well as the build type. A restore has its own title and hides the
    // closing text, so it returns before the success texts are set.
    if (projectType == kProjectQFWinRE && buildType == kBuildRestoreWinRE) {
        v.title = text(IDS_PG_RESTORE_COMPLETE);
        v.closingShown = false;
        return v;
    }
    v.title = text(IDS_PG_BUILD_SUCCEEDED);
    switch (buildType) {
        case kBuildModifyWinRE:
        case kBuildCvwWinRE: v.closing = text(IDS_PG_WINRE_UPDATED); break;
        case kBuildBootMedia: v.closing = text(IDS_PG_RUN_PRESSEL); break;
        case kBuildBootFile:
            v.closing = text(IDS_PG_BOOT_FILE) +
                        text(projectType == kProjectQFWinPE ? IDS_PG_BOOT_FILE_QFWINPE : IDS_PG_BOOT_FILE_QFWINRE) +
                        text(IDS_PG_BOOT_FILE_CREATED);
            break;
        default: break;  // CVW BootWIM: nothing to add
    }
    return v;
}

}  // namespace qf
