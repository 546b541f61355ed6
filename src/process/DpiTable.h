// The screen DPI choices of the settings pages and the ScreenDPI check.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace qf {

struct DpiEntry {
    int position;
    int value;           // 0: the image keeps its default
    const wchar_t* label;  // null: the numbered text "Use default"
};

std::span<const DpiEntry> DpiTable();

// The value when an entry has it, else 0.
int IsValidDpi(int value);

// The table with its labels in the current language, filled at start-up.
struct DpiChoice {
    int position = 0;
    int value = 0;
    std::wstring label;
};
const std::vector<DpiChoice>& DpiChoices();

// Fills the list above in the current language (start-up, and after /lang).
void BuildDpiChoiceList();

}  // namespace qf
