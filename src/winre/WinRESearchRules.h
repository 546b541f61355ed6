// The decisions of the WinRE search and its dialog: which roots are
// searched, how deep, which names count, where a copy goes, what its
// details file says, and what the dialog shows in each state. Plain strings
// and numbers only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winre/WimDetails.h"

namespace qf {

inline constexpr int kDriveRemote = 4;  // DRIVE_REMOTE

// A volume of the volume enumeration: its GUID path and its mount paths.
struct SearchVolume {
    std::wstring guidPath;  // "\\?\Volume{...}\"
    std::vector<std::wstring> pathNames;
};

// The drive roots of the logical-drives mask, A to Z ("C:\"), network
// drives only with searchNet; then the volumes that have no path names.
// driveType(letter) gives GetDriveType's answer for "<letter>:\".
std::vector<std::wstring> SearchRoots(uint32_t driveMask, const std::function<int(wchar_t)>& driveType,
                                      const std::vector<SearchVolume>& volumes, bool searchNet);

// "" when folder already ends with a backslash, else "\".
std::wstring_view PathSeparator(std::wstring_view folder);

// The depth limit that holds in folder: inside the Windows folder (or any
// folder whose name begins with its path, Windows.old too) 3, and 1 in the
// component store and the other folders never worth descending; elsewhere
// limit (0 = none).
int EffectiveLimit(std::wstring_view folder, std::wstring_view windowsFolder, int limit);
// Whether the subfolders of folder, at depth, are searched.
bool DescendAllowed(std::wstring_view folder, std::wstring_view windowsFolder, int limit, int depth);

// The longest folder + name the search enters.
inline constexpr size_t kSearchMaxPath = 1000;
// Whether the listing entry name of folder is a subfolder to search.
bool EnterSubfolder(std::wstring_view folder, std::wstring_view name, uint32_t attributes);

// The file patterns in the order they are handled.
std::vector<std::wstring> SearchPatterns(bool alternates);
// A file-name pattern with '*' and '?' matched against the whole name,
// without regard to case. Only the long name counts: short aliases are
// never seen here.
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name);

// The copy's number: the first of 1 to 999 whose WIM does not exist;
// 999 again (reused = true) when all do.
struct CopyNumber {
    int number = 1;
    bool reused = false;
};
CopyNumber ChooseCopyNumber(const std::function<bool(int)>& exists);
// "<program>\WinRE_Backup\WinRE_Source_%03d" + extension (".wim", ".txt", ".tmp").
std::wstring CopyPath(const std::wstring& programFolder, int number, const wchar_t* extension);

// True when path lies in the program's WinRE_Backup folder (case-blind).
bool InBackupFolder(std::wstring_view path, std::wstring_view programFolder);

// The details file beside a copy, "\n" line ends (written as CR LF).
std::wstring CopyDetailsText(const WimDetails& details, const std::wstring& destination,
                             const std::wstring& source, WimTextLoader text);

// The list's column texts of a record: "(unknown)" for an empty type or version.
struct SearchRow {
    std::wstring file, type, version, location;
};
SearchRow SearchRowOf(const WimDetails& details, WimTextLoader text);

// Column widths: 22, 18, 16 and 44 % of the list width less a vertical
// scroll bar and 10 pixels, truncated.
struct SearchColumns {
    int file = 0, type = 0, version = 0, location = 0;
};
SearchColumns SearchColumnWidths(int listWidth, int scrollBarWidth);

// What the dialog shows: it is idle, searching or copying.
struct SearchDialogState {
    bool searching = false;
    bool copying = false;
    bool rowSelected = false;
};
struct SearchDialogView {
    unsigned searchText = 0;  // numbered texts of the two buttons
    unsigned closeText = 0;
    bool searchEnabled = true;
    bool listEnabled = true;
    bool optionsEnabled = true;
    bool useEnabled = false;
    bool copyShown = false;   // "Copying WIM:" and its bar
};
SearchDialogView SearchDialogViewOf(const SearchDialogState& state);

// The context menu of a row: which of its commands are greyed.
struct SearchMenuState {
    bool useGreyed = false;
    bool copyGreyed = false;
};
SearchMenuState SearchMenuOf(bool searchRunning, bool copyRunning, std::wstring_view path,
                             std::wstring_view programFolder);

// The end of a copy as the dialog takes it from the finished note.
struct CopyOutcome {
    bool adopt = false;        // write the two keys with the destination
    unsigned message = 0;      // 0: nothing shown
    unsigned caption = 0;
};
CopyOutcome CopyOutcomeOf(int code, const std::wstring& noteText, bool adoptCopy, WimTextLoader text);

// Copy progress on bar 1010 (0 to 200): the copy's first half, the compare's second.
int CopyBarPosition(int code, int percent);

}  // namespace qf
