// Decisions of the settings pages that need no window: how a stored value
// shows in a control and how a control's state is stored, which controls a
// page shows or enables, and the script templates. Free of Windows headers.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qf {

// Numbered texts come in through this (the program passes its loader).
using SettingsTextLoader = std::wstring (*)(unsigned number);

// Check boxes: a missing or empty value shows the default; otherwise a
// non-zero integer shows ticked and anything else unticked.
bool CheckBoxShows(const std::optional<std::wstring>& stored, bool defaultTicked);
inline const wchar_t* CheckBoxStores(bool ticked) { return ticked ? L"1" : L"0"; }

// The resolution combo (entry 0 "Use maximum resolution", entries 1-12 the
// Dispo modes 0-11) and its edit, which holds the Dispo option.
inline constexpr int kResolutionEntries = 13;
std::wstring ResolutionOptionOf(int entry);  // "-max", "-m0" ... "-m11"; empty outside
// The entry an option selects, or -1: "-" or "/", the letter m in either
// case, then "ax" or a mode number 0-11 written without leading zeros.
int ResolutionEntryOf(std::wstring_view option);
// What the edit's text stores: itself, or "-m3" when it is empty.
std::wstring StoredResolution(std::wstring_view editText);

// The position of value in a combo's values, or -1.
int EntryWithValue(std::span<const int> values, int value);

// The time-zone combo: entry 0 "Use default", entry n the zone numbered n.
int TimeZoneEntryOf(int storedNumber, int zoneCount);
std::wstring StoredTimeZone(int entry);  // "" for "Use default"

// A number of the launcher's file: its range, the value shown when the
// stored one is missing or outside it.
struct LauncherNumber {
    const wchar_t* key;
    int minimum;
    int maximum;
    int shownOutside;
};
inline constexpr LauncherNumber kMaxSearchTime{L"MaxSearchTime", 0, 20, 8};
inline constexpr LauncherNumber kUpdatePrograms{L"UpdatePrograms", 0, 2, 0};
inline constexpr LauncherNumber kClosedTransparency{L"ClosedTransparency", 0, 4, 0};
inline constexpr LauncherNumber kLauncherStyle{L"Style", 0, 1, 0};
inline constexpr LauncherNumber kDisplayCount{L"DisplayCount", 6, 24, 6};
// The stored text as a number inside the range, or nothing.
std::optional<int> NumberInRange(const std::optional<std::wstring>& stored, const LauncherNumber& rule);
int NumberShown(const std::optional<std::wstring>& stored, const LauncherNumber& rule);

// UpdatePrograms as a check box and a combo (0 automatic, 1 ask first).
struct UpdateChoice {
    bool ticked = false;
    int entry = 0;
};
UpdateChoice UpdateChoiceOf(int stored);
int StoredUpdatePrograms(const UpdateChoice& choice);

// AccessibilityOpts: bit 0 Narrator, bit 1 the on-screen keyboard.
struct AccessibilityChoice {
    bool narrator = false;
    bool keyboard = false;
};
AccessibilityChoice AccessibilityOf(int bits);
std::wstring StoredAccessibility(const AccessibilityChoice& choice);

// [Menu] DisplayCount is written when it was in range in the file or the
// user changed it, so that a value the page cannot show survives an OK.
bool WritesDisplayCount(const std::optional<std::wstring>& stored, bool changedByUser);

// Launcher mode radio buttons 0-2 and their stored names.
int LauncherModeEntry(std::wstring_view stored);
const wchar_t* LauncherModeName(int entry);

// Which controls a page shows or enables for the current ticks.
struct ScriptVisibility {
    bool initHide = false, runHide = false, buildHide = false, buildLog = false;
};
ScriptVisibility ScriptControlsShown(bool init, bool run, bool build, bool buildHidden);
// The always-on-top box while "Open on mouse over" is ticked: shown ticked
// and disabled; otherwise the user's own tick, enabled.
struct AlwaysOnTopShown {
    bool ticked = false;
    bool enabled = true;
};
AlwaysOnTopShown AlwaysOnTopFor(bool mouseOver, bool ownTick);

// The script templates of the Scripts and QFLauncher pages, as text with
// "\n" line ends (the text writer makes them CR LF).
enum class ScriptTemplate { Init, Run, Build, Autorun };
std::wstring ScriptTemplateText(ScriptTemplate which, SettingsTextLoader text);
const wchar_t* ScriptFileName(ScriptTemplate which);  // "InitScript.cmd" ...

// The help topic of each page, after the web site's address.
enum class SettingsPage { General, ProgramPaths, BuildOptions, Language, Scripts, QFLauncher, CvwWinRE };
std::wstring SettingsHelpPath(SettingsPage page);

// Program Paths: the kit label after a discovery; parts of an ADK without a
// usable whole (its DISM or its Windows PE add-on) make it incomplete.
enum class KitLabel { Found, Incomplete, NotFound };
KitLabel KitLabelOf(bool found, bool adkPartsPresent);

// The CVW backup folder must be set and exist while the backup is ticked.
inline bool CvwBackupFolderAccepted(bool backupTicked, std::wstring_view folder, bool folderExists) {
    return !backupTicked || (!folder.empty() && folderExists);
}

}  // namespace qf
