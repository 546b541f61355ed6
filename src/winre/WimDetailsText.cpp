// The text rules of the WIM details; no Windows headers.
#include <cstdarg>
#include <cwchar>

#include "core/FormatText.h"
#include "res/TextIds.h"
#include "winre/WimDetails.h"

namespace qf {
namespace {

std::wstring Triple(int a, int b, int c) {
    return std::to_wstring(a) + L'.' + std::to_wstring(b) + L'.' + std::to_wstring(c);
}

std::wstring Quad(const ImageProgramEntry& e) {
    return Triple(e.p1, e.p2, e.p3) + L'.' + std::to_wstring(e.p4);
}

}  // namespace

std::wstring WimDetailsModeName(int mode, WimTextLoader text) {
    switch (mode) {
        case kWimDetailsBootWim: return text(IDS_WIMD_MODE_BOOTWIM);
        case kWimDetailsWinRESearch: return text(IDS_WIMD_MODE_WINRE_SEARCH);
        case kWimDetailsWinRESource: return text(IDS_WIMD_MODE_WINRE_SOURCE);
        case kWimDetailsInstalledWinRE: return text(IDS_WIMD_MODE_INSTALLED_WINRE);
        // ReadWimDetails tests for this empty name to choose the log line without a mode.
        default: return {};
    }
}

// NB: the search stops at the second character, so "\winre.wim" keeps
// both parts empty, as does a path ending in "\".
void SplitWimPath(const std::wstring& path, std::wstring& folder, std::wstring& fileName) {
    // Cleared before any return, so a path that cannot be divided never leaves parts of an earlier
    // one.
    folder.clear();
    fileName.clear();
    // Needed before size() - 1 below, which would wrap around for an empty path.
    if (path.size() < 2) return;
    // The index is unsigned, so the loop ends at 1 and never has to go below zero.
    // "C:\a\winre.wim" gives "C:\a" and "winre.wim"; "C:\winre.wim" gives the folder "C:" without
    // its backslash.
    for (size_t i = path.size() - 1; i >= 1; --i) {
        if (path[i] != L'\\') continue;
        if (i + 1 < path.size()) {
            folder = path.substr(0, i);
            fileName = path.substr(i + 1);
        }
        // Only the last backslash counts. When it ends the path, the search stops here and does
        // not try an earlier one.
        return;
    }
}

void SetInformationTexts(WimDetails& details, WimTextLoader text) {
    const WimInfo& info = details.information;
    details.typeText = text(info.isRecoveryEnvironment ? IDS_WIMD_TYPE_WINRE_WIM : IDS_WIMD_TYPE_WINPE_WIM);
    details.versionText = Triple(info.major, info.minor, info.build);
    // The build is passed before the level, in the order the numbered text must expect.
    details.servicePackText = FormatText(text(IDS_WIMD_FMT_SERVICE_PACK).c_str(), info.servicePackBuild, info.servicePackLevel);
    if (info.architecture == kWimArchX64)
        details.architectureText = L"x64";
    else if (info.architecture == kWimArchX86)
        details.architectureText = L"x86";
    else
        details.architectureText = text(IDS_WIMD_ARCH_UNKNOWN);
}

// Works on the texts SetInformationTexts left behind. It picks one of this program's build entries
// if the listing has one, otherwise it names the image by the listing's own WinRE flag.
void RefineWimTexts(WimDetails& details, WimTextLoader text) {
    const ImagePrograms& programs = details.programs;
    const WimInfo& info = details.information;
    const ImageProgramEntry* build = nullptr;
    unsigned typeName = 0;
    // The WinRE build is tested first, so an image that carries both entries is shown as WinRE.
    if (BuildEntryUsed(programs[kImageQFWinREBuild])) {
        build = &programs[kImageQFWinREBuild];
        typeName = IDS_WIMD_TYPE_QFWINRE;
    } else if (BuildEntryUsed(programs[kImageQFWinPEBuild])) {
        build = &programs[kImageQFWinPEBuild];
        typeName = IDS_WIMD_TYPE_QFWINPE;
    }
    if (build == nullptr) {
        details.typeText = text(programs.isRecoveryEnvironment ? IDS_WIMD_TYPE_WINRE : IDS_WIMD_TYPE_WINPE);
        details.versionText = Triple(info.major, info.minor, info.build);
        return;
    }
    details.typeText = text(typeName) + (build->is64Bit ? L" x64" : L"");
    // A first number of 0 means the entry gives no version to show, so the version from the image
    // information stays.
    if (build->p1 == 0) return;
    // Only the first three numbers are compared with the image. A build made as 10.0.19041 in an
    // image now at 10.0.19045 shows its own version text followed by " (10.0.19045)"; a difference
    // in the fourth number alone adds nothing.
    details.versionText = build->versionText;
    // A build serviced after it was made: the image's own version follows.
    if (build->p1 != info.major || build->p2 != info.minor || build->p3 != info.build)
        details.versionText += L" (" + Triple(info.major, info.minor, info.build) + L")";
}

// Joins the texts as they stand. After a failed information query the unset ones are empty, and
// their labels still appear.
std::wstring WimSummaryLine(const WimDetails& details, WimTextLoader text) {
    return details.typeText + L", " + text(IDS_WIMD_ARCHITECTURE) + L": " + details.architectureText + L", " +
           text(IDS_WIMD_VERSION) + L": " + details.versionText + L", " + text(IDS_WIMD_SERVICE_PACK) + L": " +
           details.servicePackText;
}

bool IsBuilderImage(const ImagePrograms& programs) {
    return BuildEntryUsed(programs[kImageQFWinREBuild]) || BuildEntryUsed(programs[kImageQFWinPEBuild]);
}

std::wstring ProgramStatusLine(const ImagePrograms& programs, WimTextLoader text) {
    struct Piece {
        ImageProgram program;
        const wchar_t* name;
    };
    // The order here is the order in the log line. The names are fixed in code, while the line's
    // heading comes from the numbered texts.
    static constexpr Piece kPieces[] = {
        {kImageCorvane, L"CVW"},         {kImageOstrane, L"Ostrane"}, {kImageBrindle, L"Brindle"},
        {kImageCoppice, L"Coppice"},     {kImageVarnum, L"Varnum"},   {kImageQFLauncher, L"QFLauncher"},
    };
    std::wstring line = text(IDS_WIMD_PROGRAM_VERSIONS) + L": ";
    for (const Piece& piece : kPieces) {
        const ImageProgramEntry& e = programs[piece.program];
        line += piece.name;
        line += e.present ? L"=" : L"-";
        line += Quad(e) + L";";
    }
    return line;
}

std::wstring WimVersionDetailLine(const WimDetails& details, WimTextLoader text) {
    const WimInfo& info = details.information;
    // Used when the listing failed, so it draws only on the image information and the texts made
    // from it, not on the programs.
    return FormatText(text(IDS_WIMD_FMT_WIM_VERSION).c_str(), info.major, info.minor, info.build,
                  details.servicePackText.c_str(), details.architectureText.c_str());
}

std::wstring ProgramVersionText(const ImageProgramEntry& entry, bool acceptSecondNumber, WimTextLoader text) {
    // With acceptSecondNumber, an entry numbered 0.5 counts as having a version; without it, a
    // first number of 0 means none.
    bool hasVersion = entry.p1 != 0 || (acceptSecondNumber && entry.p2 != 0);
    if (hasVersion) return entry.versionText;
    // Asked only after the version test, so a program that was found but gave no number is told
    // apart from one that was not found.
    if (entry.present) return text(IDS_WIMD_FOUND_UNKNOWN_VERSION);
    return text(IDS_WIMD_NOT_FOUND);
}

std::vector<WimDetailsRow> WimDetailsRows(const WimDetails& details, WimTextLoader text) {
    std::vector<WimDetailsRow> rows;
    // The file name is empty when SplitWimPath could not divide the path; the undivided path is
    // then shown in a single row. For a path refused as too long, fullPath was never set and that
    // row is blank.
    if (!details.fileName.empty()) {
        rows.push_back({text(IDS_WIMD_ROW_FILE), details.fileName});
        rows.push_back({text(IDS_WIMD_ROW_PATH), details.folder});
    } else {
        rows.push_back({text(IDS_WIMD_ROW_PATH), details.fullPath});
    }
    // A copy takes the suffix, so the record's own type text stays unchanged and showing it again
    // does not add the suffix twice.
    std::wstring type = details.typeText;
    if (details.programs.cvwBootWim) type += text(IDS_WIMD_CVW_BOOTWIM_SUFFIX);
    rows.push_back({text(IDS_WIMD_ROW_TYPE), type});
    rows.push_back({text(IDS_WIMD_VERSION), details.versionText});
    rows.push_back({text(IDS_WIMD_SERVICE_PACK), details.servicePackText});
    rows.push_back({text(IDS_WIMD_ARCHITECTURE), details.architectureText});
    return rows;
}

std::vector<WimDetailsRow> WimProgramRows(const WimDetails& details, WimTextLoader text) {
    if (details.programListResult == 11) return {{text(IDS_WIMD_ARCH_UNKNOWN), text(IDS_WIMD_NOT_SUPPORTED)}};
    // Any other nonzero result gives one error row. This includes the initial 8, which remains
    // when reading stopped before the listing.
    if (details.programListResult != 0) return {{text(IDS_WIMD_ERROR), L""}};
    // From here the listing succeeded. Each program gets a row, found or not, so the list has the
    // same length for every such image.
    const ImagePrograms& p = details.programs;
    return {
        {text(IDS_WIMD_PROGRAM_CORVANE), ProgramVersionText(p[kImageCorvane], false, text)},
        {text(IDS_WIMD_PROGRAM_OSTRANE), ProgramVersionText(p[kImageOstrane], true, text)},
        {text(IDS_WIMD_PROGRAM_BRINDLE), ProgramVersionText(p[kImageBrindle], false, text)},
        {text(IDS_WIMD_PROGRAM_COPPICE), ProgramVersionText(p[kImageCoppice], false, text)},
        {text(IDS_WIMD_PROGRAM_VARNUM), ProgramVersionText(p[kImageVarnum], false, text)},
        {text(IDS_WIMD_PROGRAM_QFLAUNCHER), ProgramVersionText(p[kImageQFLauncher], false, text)},
    };
}

std::vector<WimDetailsRow> UnknownModeRows(WimTextLoader text) {
    return {{text(IDS_WIMD_ERROR), text(IDS_WIMD_UNKNOWN_MODE)}};
}

WimDetailsSource ChooseWimDetailsSource(int mode, int rowIndex, size_t searchCount, const std::wstring& bootWimPath,
                                        const std::wstring& installedWinREPath, const std::wstring& selectedWim) {
    // Starts as not known, and the early returns below hand it back that way, which the dialog
    // shows as an unknown mode.
    WimDetailsSource source;
    switch (mode) {
        case kWimDetailsWinRESearch:
            // The sign is tested before the cast, which would turn -1 into a huge index. With
            // three records, 0 to 2 are accepted.
            if (rowIndex < 0 || static_cast<size_t>(rowIndex) >= searchCount) return source;
            source.fromSearch = true;
            source.searchIndex = static_cast<size_t>(rowIndex);
            break;
        case kWimDetailsBootWim: source.path = bootWimPath; break;
        case kWimDetailsInstalledWinRE: source.path = installedWinREPath; break;
        case kWimDetailsWinRESource: source.path = selectedWim; break;
        default: return source;
    }
    // Set for a recognised mode even when its path is empty; the path itself is not checked here.
    source.known = true;
    return source;
}

WimDetailsColumns WimDetailsColumnWidths(int listWidth, int scrollBarWidth) {
    // A list 427 pixels wide with a 17-pixel scroll bar leaves 400, divided 100 and 300 for the
    // details and 160 and 240 for the programs. Truncation can leave a pair a pixel short of the
    // full width, never over it.
    double w = static_cast<double>(listWidth - scrollBarWidth - 10);
    return {static_cast<int>(w * 0.25), static_cast<int>(w * 0.75), static_cast<int>(w * 0.4),
            static_cast<int>(w * 0.6)};
}

}  // namespace qf
