// The WinRE search's decisions; no Windows headers.
#include "winre/WinRESearchRules.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>

#include "core/FormatText.h"
#include "res/TextIds.h"

namespace qf {
namespace {

// ASCII without the runtime's locale call: names are nearly all ASCII.
wchar_t Fold(wchar_t c) {
    // Plain ASCII letters skip towlower, so L'R' (0x52) becomes L'r' (0x72) by adding 32. Digits,
    // dots and backslashes come back unchanged.
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// The length test has to come first, as the loop indexes text by the prefix's length. An empty
// prefix matches every text, so a caller for whom "empty" means "not known" must test for that
// itself, as EffectiveLimit does.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

constexpr uint32_t kAttributeDirectory = 0x10;     // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

// Folders of Windows that hold many folders and never a WinRE to use.
constexpr const wchar_t* kShallowWindowsFolders[] = {L"\\WinSxS",     L"\\SysWOW64",        L"\\Installer",
                                                     L"\\SystemApps", L"\\SystemResources", L"\\INF"};

}  // namespace

// Bit 0 of driveMask is A and bit 25 is Z, so a mask of 0x5 gives "A:\" and "C:\". driveType is
// asked only for letters present in the mask, and not at all when searchNet is set.
std::vector<std::wstring> SearchRoots(uint32_t driveMask, const std::function<int(wchar_t)>& driveType,
                                      const std::vector<SearchVolume>& volumes, bool searchNet) {
    std::vector<std::wstring> roots;
    for (int i = 0; i < 26; ++i) {
        if (!(driveMask & (1u << i))) continue;
        wchar_t letter = static_cast<wchar_t>(L'A' + i);
        if (!searchNet && driveType(letter) == kDriveRemote) continue;
        roots.push_back(std::wstring{letter} + L":\\");
    }
    // A volume with a path name is left out here, so one that has a drive letter is not searched a
    // second time under its GUID path.
    for (const SearchVolume& volume : volumes)
        if (volume.pathNames.empty() && !volume.guidPath.empty()) roots.push_back(volume.guidPath);
    return roots;
}

// Lets a caller join folder and name alike for a root such as "C:\" and for "C:\Windows". Both
// results view string literals, so they stay valid after folder is gone.
std::wstring_view PathSeparator(std::wstring_view folder) {
    return !folder.empty() && folder.back() == L'\\' ? std::wstring_view{} : std::wstring_view{L"\\"};
}

// Inside the Windows folder the result replaces limit and does not just cap it: with limit 0 or 1,
// "C:\Windows\System32" still gets 3. An unknown (empty) Windows folder must be caught first, or
// its empty prefix would match and give every folder the limit 3.
int EffectiveLimit(std::wstring_view folder, std::wstring_view windowsFolder, int limit) {
    if (windowsFolder.empty() || !StartsWithNoCase(folder, windowsFolder)) return limit;
    for (const wchar_t* sub : kShallowWindowsFolders)
        if (StartsWithNoCase(folder, std::wstring(windowsFolder) + sub)) return 1;
    return 3;
}

// An effective limit below 1 means no limit. With the limit 3, depths 0 to 2 descend and 3 does
// not; in WinSxS only depth 0 does.
bool DescendAllowed(std::wstring_view folder, std::wstring_view windowsFolder, int limit, int depth) {
    int effective = EffectiveLimit(folder, windowsFolder, limit);
    return effective < 1 || depth < effective;
}

// Reparse points are refused because a junction can lead back to a parent folder, which would make
// the search loop, or to a folder that is searched elsewhere. The entries "." and ".." would do
// the same. The length test counts folder and name without the separator between them.
bool EnterSubfolder(std::wstring_view folder, std::wstring_view name, uint32_t attributes) {
    if (!(attributes & kAttributeDirectory) || (attributes & kAttributeReparsePoint)) return false;
    if (name == L"." || name == L"..") return false;
    return folder.size() + name.size() <= kSearchMaxPath;
}

// The alternates need no separate "winre.wim", since the '*' in "winre*.wim" also matches nothing.
std::vector<std::wstring> SearchPatterns(bool alternates) {
    if (alternates) return {L"winre*.wim", L"boot*.wim"};
    return {L"winre.wim"};
}

bool MatchesPattern(std::wstring_view pattern, std::wstring_view name) {
    // Greedy matching with one back-track point: enough for '*' and '?'.
    size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        // Records the star and first lets it stand for no characters; starN is where the text
        // after the star is being tried.
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            // On a mismatch the last star takes one more character and the rest of the pattern
            // starts again. For "boot*.wim" and "boot.wim.wim" the first ".wim" uses up the
            // pattern with text left over, so the star grows until it covers ".wim" and the second
            // ".wim" matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // The name is used up here, so only trailing stars may remain in the pattern; an empty pattern
    // therefore matches only an empty name.
    return p == pattern.size();
}

// Takes the first gap and not the number after the highest: with 1, 2 and 4 present the answer is
// 3. When reused is true, number names a copy that already exists.
CopyNumber ChooseCopyNumber(const std::function<bool(int)>& exists) {
    for (int n = 1; n <= 999; ++n)
        if (!exists(n)) return {n, false};
    return {999, true};
}

// The number is padded to three digits, so 7 with ".wim" ends in "WinRE_Source_007.wim". Passing
// the same number with another extension gives the matching companion file.
std::wstring CopyPath(const std::wstring& programFolder, int number, const wchar_t* extension) {
    return FormatText(L"%s\\WinRE_Backup\\WinRE_Source_%03d%s", programFolder.c_str(), number, extension);
}

// The closing backslash is part of the prefix, so a sibling such as "WinRE_Backup2" does not
// count, and neither does the folder's own path without a backslash.
bool InBackupFolder(std::wstring_view path, std::wstring_view programFolder) {
    return StartsWithNoCase(path, std::wstring(programFolder) + L"\\WinRE_Backup\\");
}

std::wstring CopyDetailsText(const WimDetails& details, const std::wstring& destination,
                             const std::wstring& source, WimTextLoader text) {
    // The value goes in as an argument and never as the format, so a percent sign in a path is
    // harmless. Each loaded text used here must hold exactly one string placeholder.
    auto line = [&](unsigned format, const std::wstring& value) {
        return FormatText(text(format).c_str(), value.c_str()) + L"\n";
    };
    std::wstring out = text(IDS_WRS_TXT_HEADING) + L"\n\n";
    out += line(IDS_WRS_TXT_FMT_FILE, destination);
    out += line(IDS_WRS_TXT_FMT_SOURCE, source);
    out += line(IDS_WRS_TXT_FMT_TYPE, details.typeText);
    out += line(IDS_WRS_TXT_FMT_VERSION, details.versionText);
    out += line(IDS_WRS_TXT_FMT_SERVICE_PACK, details.servicePackText);
    out += line(IDS_WRS_TXT_FMT_ARCHITECTURE, details.architectureText);
    out += L"\n" + text(IDS_WRS_TXT_PROGRAMS) + L"\n\n";
    // The program versions are read only when the result is 0; otherwise one line takes the place
    // of the whole list, with its own wording for result 11.
    if (details.programListResult == 0) {
        const ImagePrograms& p = details.programs;
        out += line(IDS_WRS_TXT_FMT_CORVANE, ProgramVersionText(p[kImageCorvane], false, text));
        out += line(IDS_WRS_TXT_FMT_OSTRANE, ProgramVersionText(p[kImageOstrane], true, text));
        out += line(IDS_WRS_TXT_FMT_BRINDLE, ProgramVersionText(p[kImageBrindle], false, text));
        out += line(IDS_WRS_TXT_FMT_COPPICE, ProgramVersionText(p[kImageCoppice], false, text));
        out += line(IDS_WRS_TXT_FMT_VARNUM, ProgramVersionText(p[kImageVarnum], false, text));
        out += line(IDS_WRS_TXT_FMT_QFLAUNCHER, ProgramVersionText(p[kImageQFLauncher], false, text));
    } else if (details.programListResult == 11) {
        out += text(IDS_WRS_TXT_NOT_SUPPORTED) + L"\n";
    } else {
        out += text(IDS_WRS_TXT_ERROR) + L"\n";
    }
    return out;
}

SearchRow SearchRowOf(const WimDetails& details, WimTextLoader text) {
    auto orUnknown = [&](const std::wstring& value) { return value.empty() ? text(IDS_WRS_UNKNOWN) : value; };
    return {details.fileName, orUnknown(details.typeText), orUnknown(details.versionText), details.folder};
}

SearchColumns SearchColumnWidths(int listWidth, int scrollBarWidth) {
    // With a list 537 wide and a scroll bar of 17, w is 510 and the columns are 112, 91, 81 and
    // 224. Truncation keeps their sum (508) from exceeding w, so no horizontal scroll bar is
    // needed.
    double w = listWidth - scrollBarWidth - 10;
    return {static_cast<int>(w * 0.22), static_cast<int>(w * 0.18), static_cast<int>(w * 0.16),
            static_cast<int>(w * 0.44)};
}

// Copying takes precedence over the rest: it disables the search button, list, options and use
// button even with a row selected. The search button's text still follows searching alone.
SearchDialogView SearchDialogViewOf(const SearchDialogState& state) {
    SearchDialogView view;
    view.searchText = state.searching ? IDS_WRS_STOP : IDS_WRS_SEARCH;
    view.closeText = state.copying ? IDS_WRS_CANCEL : IDS_WRS_CLOSE;
    view.copyShown = state.copying;
    view.searchEnabled = view.listEnabled = view.optionsEnabled = !state.copying;
    view.useEnabled = !state.copying && state.rowSelected;
    return view;
}

// A WIM that already lies in the backup folder can still be used as the source; only copying it
// there again is greyed.
SearchMenuState SearchMenuOf(bool searchRunning, bool copyRunning, std::wstring_view path,
                             std::wstring_view programFolder) {
    bool busy = searchRunning || copyRunning;
    return {busy, busy || InBackupFolder(path, programFolder)};
}

// An outcome with message 0 shows nothing, which is the result for any other code and for code 2
// with any other text. The note is compared with the text as loaded, so its sender must take it
// from the same numbered text in the same language.
CopyOutcome CopyOutcomeOf(int code, const std::wstring& noteText, bool adoptCopy, WimTextLoader text) {
    CopyOutcome outcome;
    if (code == 1) {
        outcome.adopt = adoptCopy;
        outcome.message = adoptCopy ? IDS_WRS_COPY_ADOPTED : IDS_WRS_COPY_DONE;
        outcome.caption = IDS_WRS_CAPTION_COPY;
    } else if (code == 2 && noteText == text(IDS_WRS_COPY_COMPLETED)) {
        // A cancelled copy ends with the completion text; a failure with its error.
        outcome.message = IDS_WRS_COPY_CANCELED;
        outcome.caption = IDS_WRS_CAPTION_COPY;
    }
    return outcome;
}

// At 40 percent the copy stands at 40 and the compare (code 2) at 140, so the bar does not fall
// back when the compare starts.
int CopyBarPosition(int code, int percent) { return code == 2 ? 100 + percent : percent; }

}  // namespace qf
