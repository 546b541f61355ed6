/*
 * Translates between stored setting texts and what the controls show, and builds the script
 * templates, without touching a window or a file. Most rules come in pairs, one for reading and
 * one for storing. Reading is tolerant: text that is missing, malformed or out of range ends as a
 * default, an empty optional or -1, not as an error. The numeric readers share WholeNumber and
 * Trimmed, so blanks and signs are treated alike. Several tables are indexed by an enum's value
 * and must keep the enum's order.
 */
#include "ui/settings/SettingsRules.h"

#include <cwchar>

#include "res/TextIds.h"

namespace qf {
namespace {

// A whole decimal number with an optional sign; nothing else around it.
std::optional<int> WholeNumber(std::wstring_view text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) negative = text[at++] == L'-';
    // Rejects both an empty text and a sign standing alone.
    if (at == text.size()) return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9') return std::nullopt;
        value = value * 10 + (text[at] - L'0');
        // Tested after each digit, so value is at most 10000000009 here, far below the limit of
        // long long, and what is returned fits an int with either sign.
        if (value > 1000000000) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// Returns a view into the caller's characters, which must outlive it.
std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool CheckBoxShows(const std::optional<std::wstring>& stored, bool defaultTicked) {
    if (!stored) return defaultTicked;
    std::wstring_view value = Trimmed(*stored);
    if (value.empty()) return defaultTicked;
    // " 2 " and "-1" show ticked; "0", "yes" and "1 0" show unticked, whatever the default is.
    std::optional<int> number = WholeNumber(value);
    return number && *number != 0;
}

std::wstring ResolutionOptionOf(int entry) {
    if (entry == 0) return L"-max";
    if (entry < 1 || entry >= kResolutionEntries) return {};
    // Entry 0 is taken by the maximum, so modes sit one higher: entry 4 gives "-m3".
    return L"-m" + std::to_wstring(entry - 1);
}

// The inverse of ResolutionOptionOf, but more lenient about the prefix: "/M3" gives entry 4 as
// "-m3" does.
int ResolutionEntryOf(std::wstring_view option) {
    if (option.size() < 3 || (option[0] != L'-' && option[0] != L'/') || (option[1] != L'm' && option[1] != L'M'))
        return -1;
    std::wstring_view rest = option.substr(2);
    if (rest == L"ax") return 0;
    // With two digits at most, mode cannot exceed 99, so the sum below cannot overflow. "-m0"
    // passes, "-m03" does not.
    if (rest.size() > 2 || (rest.size() == 2 && rest[0] == L'0')) return -1;
    int mode = 0;
    for (wchar_t c : rest) {
        if (c < L'0' || c > L'9') return -1;
        mode = mode * 10 + (c - L'0');
    }
    // The highest mode is 13 - 2 = 11: "-m11" gives entry 12 and "-m12" gives -1.
    return mode <= kResolutionEntries - 2 ? mode + 1 : -1;
}

// The text is not checked, so an option that matches no combo entry is stored as typed.
std::wstring StoredResolution(std::wstring_view editText) {
    return editText.empty() ? std::wstring(L"-m3") : std::wstring(editText);
}

// The first match wins if a value occurs twice.
int EntryWithValue(std::span<const int> values, int value) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

int TimeZoneEntryOf(int storedNumber, int zoneCount) {
    return storedNumber >= 1 && storedNumber <= zoneCount ? storedNumber : 0;
}

std::wstring StoredTimeZone(int entry) { return entry >= 1 ? std::to_wstring(entry) : std::wstring(); }

// A number outside the range is dropped, not clamped: with kMaxSearchTime "25" gives nothing, and
// NumberShown then gives 8, not 20.
std::optional<int> NumberInRange(const std::optional<std::wstring>& stored, const LauncherNumber& rule) {
    if (!stored) return std::nullopt;
    std::optional<int> number = WholeNumber(Trimmed(*stored));
    if (!number || *number < rule.minimum || *number > rule.maximum) return std::nullopt;
    return number;
}

int NumberShown(const std::optional<std::wstring>& stored, const LauncherNumber& rule) {
    return NumberInRange(stored, rule).value_or(rule.shownOutside);
}

UpdateChoice UpdateChoiceOf(int stored) {
    if (stored == 1) return {true, 0};
    if (stored == 2) return {true, 1};
    return {false, 0};
}

// The entry counts only while the box is ticked, so unticking loses it: {false, 1} stores 0, which
// reads back as entry 0. An entry of -1 stores 1, like entry 0.
int StoredUpdatePrograms(const UpdateChoice& choice) {
    if (!choice.ticked) return 0;
    return choice.entry == 1 ? 2 : 1;
}

// Only the two low bits are looked at: 2 gives the keyboard alone, 3 gives both.
AccessibilityChoice AccessibilityOf(int bits) { return {(bits & 1) != 0, (bits & 2) != 0}; }

std::wstring StoredAccessibility(const AccessibilityChoice& choice) {
    return std::to_wstring((choice.narrator ? 1 : 0) | (choice.keyboard ? 2 : 0));
}

// With 30 in the file the page shows 6; unless the user changes it, the answer is false and 30
// stays.
bool WritesDisplayCount(const std::optional<std::wstring>& stored, bool changedByUser) {
    return changedByUser || NumberInRange(stored, kDisplayCount).has_value();
}

int LauncherModeEntry(std::wstring_view stored) {
    auto same = [&](const wchar_t* name) {
        std::wstring_view value = Trimmed(stored);
        // Equal lengths are required first, which also keeps name[i] inside the name in the loop.
        if (value.size() != wcslen(name)) return false;
        for (size_t i = 0; i < value.size(); ++i)
            if (towlower(value[i]) != towlower(name[i])) return false;
        return true;
    };
    if (same(L"WinRE")) return 1;
    if (same(L"CVW")) return 2;
    // Any other text, including an empty one, selects WinPE.
    return 0;
}

const wchar_t* LauncherModeName(int entry) {
    static const wchar_t* const kNames[] = {L"WinPE", L"WinRE", L"CVW"};
    return entry >= 0 && entry <= 2 ? kNames[entry] : kNames[0];
}

ScriptVisibility ScriptControlsShown(bool init, bool run, bool build, bool buildHidden) {
    return {init, run, build, build && buildHidden};
}

// The user's own tick is not altered here; a caller that keeps it can show it again once mouseOver
// is off.
AlwaysOnTopShown AlwaysOnTopFor(bool mouseOver, bool ownTick) {
    if (mouseOver) return {true, false};
    return {ownTick, true};
}

std::wstring ScriptTemplateText(ScriptTemplate which, SettingsTextLoader text) {
    // Both tables follow the order of ScriptTemplate, whose value is the index.
    static const unsigned kComments[] = {IDS_SET_TEMPLATE_INIT, IDS_SET_TEMPLATE_RUN, IDS_SET_TEMPLATE_BUILD,
                                         IDS_SET_TEMPLATE_AUTORUN};
    static const unsigned kEchoes[] = {IDS_SET_ECHO_INIT, IDS_SET_ECHO_RUN, IDS_SET_ECHO_BUILD,
                                       IDS_SET_ECHO_AUTORUN};
    int index = static_cast<int>(which);
    std::wstring out = L"@echo off\nsetlocal enableextensions enabledelayedexpansion\n\n";
    // An empty line inside the comment text stays empty, without "::".
    std::wstring comments = text(kComments[index]);
    // Splits the text at each line feed, the last piece having none: "A\n\nB" becomes ":: A", an
    // empty line and ":: B".
    size_t start = 0;
    for (;;) {
        size_t end = comments.find(L'\n', start);
        std::wstring line = comments.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        out += line.empty() ? L"\n" : L":: " + line + L"\n";
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    out += L"\n:: " + std::wstring(76, L'-') + L"\n";
    out += L":: " + text(IDS_SET_TEMPLATE_ADD_COMMANDS) + L"\n\n";
    out += L"echo " + text(kEchoes[index]) + L"\n\n";
    return out;
}

const wchar_t* ScriptFileName(ScriptTemplate which) {
    static const wchar_t* const kNames[] = {L"InitScript.cmd", L"RunScript.cmd", L"BuildScript.cmd", L"autorun.cmd"};
    return kNames[static_cast<int>(which)];
}

std::wstring SettingsHelpPath(SettingsPage page) {
    // In the order of SettingsPage; a new page needs its anchor at the same position.
    static const wchar_t* const kAnchors[] = {L"General", L"ProgramPaths", L"BuildOptions", L"Language",
                                              L"Scripts", L"QFLauncher",   L"CVWWinRE"};
    return std::wstring(L"howto/builder_settings.htm#") + kAnchors[static_cast<int>(page)];
}

// A found kit wins; leftover parts matter only when none was found.
KitLabel KitLabelOf(bool found, bool adkPartsPresent) {
    if (found) return KitLabel::Found;
    return adkPartsPresent ? KitLabel::Incomplete : KitLabel::NotFound;
}

}  // namespace qf
