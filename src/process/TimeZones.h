// The time zones that a build can set, numbered 1 to 98 as the TimeZone
// setting refers to them, in the order of their offsets from UTC.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace qf {

inline constexpr int kTimeZoneCount = 98;

struct TimeZoneEntry {
    const wchar_t* name;     // the Windows time-zone name given to DISM
    const wchar_t* display;  // the system's display text, shown and logged
};

std::span<const TimeZoneEntry> TimeZoneTable();
// The entry of a 1-based number, or null outside the table.
const TimeZoneEntry* TimeZoneByNumber(int number);

// The list that the settings pages offer, filled at start-up.
struct TimeZoneChoice {
    int number = 0;
    std::wstring name;
    std::wstring display;
};
const std::vector<TimeZoneChoice>& TimeZoneChoices();

// Fills the list above in the current language (start-up, and after /lang).
void BuildTimeZoneList();

}  // namespace qf
