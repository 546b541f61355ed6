#include "modes/RebuildRules.h"

#include "tools/WimInfo.h"

namespace qf {
namespace {

bool AtLeast(const FileVersion& version, const FileVersion& minimum) { return CompareVersions(minimum, version) >= 0; }
bool Newer(const FileVersion& candidate, const FileVersion& reference) {
    return CompareVersions(reference, candidate) > 0;
}

}  // namespace

FileVersion ParseVersionText(const std::wstring& text) {
    int parts[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        parts[i] = ReadDecimal(std::wstring_view(text).substr(at));
        if (i == 3) break;
        size_t dot = text.find(L'.', at);
        if (dot == std::wstring::npos) break;
        at = dot + 1;
    }
    FileVersion version;
    version.major = parts[0];
    version.minor = parts[1];
    version.build = parts[2];
    version.revision = parts[3];
    return version;
}

const wchar_t* RebuildStepName(RebuildStep step) {
    switch (step) {
        case RebuildStep::None: return L"none";
        case RebuildStep::OldWindows: return L"old-windows";
        case RebuildStep::NoActiveWinRE: return L"no-active-winre";
        case RebuildStep::WimMissing: return L"wim-missing";
        case RebuildStep::WimDetails: return L"wim-details";
        case RebuildStep::DataStore: return L"data-store";
        case RebuildStep::StoredVersions: return L"stored-versions";
        case RebuildStep::SizeOrTime: return L"size-or-time";
        case RebuildStep::NotCvwBootWim: return L"not-cvw-bootwim";
        case RebuildStep::MinimumVersions: return L"minimum-versions";
        case RebuildStep::NewerPrograms: return L"newer-programs";
        case RebuildStep::NewerWinRE: return L"newer-winre";
    }
    return L"?";
}

FileVersion MinimumStoredQFLauncher() { return VersionOf(1, 27, 0, 0); }
FileVersion MinimumStoredCorvane() { return VersionOf(3, 0, 50, 0); }
FileVersion MinimumStoredBuilder() { return VersionOf(1, 28, 0, 0); }

RebuildStep DecideRebuild(const RebuildFacts& f) {
    if (f.winreMode) {
        if (!f.windows7OrLater) return RebuildStep::OldWindows;
        if (!f.activeWinREFolder) return RebuildStep::NoActiveWinRE;
    }
    if (!f.wimExists) return RebuildStep::WimMissing;
    if (f.informationResult != 0 || !f.informationLoaded) return RebuildStep::WimDetails;
    // dism.exe too old to list (11) is no reason to rebuild.
    if (f.programListResult != 11 && (f.programListResult != 0 || !f.programListLoaded))
        return RebuildStep::WimDetails;
    if (!f.storeOpened) return RebuildStep::DataStore;

    FileVersion builder = ParseVersionText(f.builderVer);
    FileVersion corvane = ParseVersionText(f.versionCvw);
    FileVersion launcher = ParseVersionText(f.versionQFLauncher);
    if (builder.major == 0 || corvane.major == 0 || launcher.major == 0) return RebuildStep::StoredVersions;
    if (f.wimSize != f.storedSize || f.wimTime != f.storedTime) return RebuildStep::SizeOrTime;
    if (!f.winreMode && f.cvwBootWim != 1) return RebuildStep::NotCvwBootWim;
    if (!AtLeast(launcher, MinimumStoredQFLauncher()) || !AtLeast(corvane, MinimumStoredCorvane()) ||
        !AtLeast(builder, MinimumStoredBuilder()))
        return RebuildStep::MinimumVersions;

    if (f.rebuildNewerQFVers) {
        if (Newer(f.installedCorvane, corvane)) return RebuildStep::NewerPrograms;
        if (!f.winreMode && f.installedVarnum.major > 0 && Newer(f.installedVarnum, ParseVersionText(f.versionVarnum)))
            return RebuildStep::NewerPrograms;
    }
    if (!f.winreMode && f.rebuildNewerWinRE && f.sourceInformationLoaded && f.sourceComparedToImage > 0)
        return RebuildStep::NewerWinRE;
    return RebuildStep::None;
}

}  // namespace qf
