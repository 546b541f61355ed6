#include "process/DpiTable.h"

#include <array>

#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr std::array<DpiEntry, 8> kDpiTable{{
    {0, 0, nullptr},
    {1, 96, L"96 (100%)"},
    {2, 120, L"120 (125%)"},
    {3, 144, L"144 (150%)"},
    {4, 168, L"168 (175%)"},
    {5, 192, L"192 (200%)"},
    {6, 240, L"240 (250%)"},
    {7, 288, L"288 (300%)"},
}};

std::vector<DpiChoice>& Choices() {
    static std::vector<DpiChoice> choices;
    return choices;
}

}  // namespace

std::span<const DpiEntry> DpiTable() { return kDpiTable; }

int IsValidDpi(int value) {
    for (const DpiEntry& entry : kDpiTable)
        if (entry.value == value) return value;
    return 0;
}

const std::vector<DpiChoice>& DpiChoices() { return Choices(); }

// Runs again when the language changes, so that "Use default" follows it.
void BuildDpiChoiceList() {
    std::vector<DpiChoice>& choices = Choices();
    choices.clear();
    for (const DpiEntry& entry : kDpiTable)
        choices.push_back({entry.position, entry.value,
                           entry.label ? std::wstring(entry.label) : ResourceText::Load(IDS_DPI_USE_DEFAULT).Wide()});
}

}  // namespace qf
