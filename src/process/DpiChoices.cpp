// The DPI choices with their labels: apart from the table because the
// "Use default" label is a numbered text of the language library.
#include "core/ResourceText.h"
#include "process/DpiTable.h"
#include "res/TextIds.h"

namespace qf {
namespace {

std::vector<DpiChoice>& DpiChoiceList() {
    static std::vector<DpiChoice> choices;
    return choices;
}

}  // namespace

const std::vector<DpiChoice>& DpiChoices() { return DpiChoiceList(); }

// Runs again when the language changes, so that "Use default" follows it.
void BuildDpiChoiceList() {
    std::vector<DpiChoice>& choices = DpiChoiceList();
    choices.clear();
    for (const DpiEntry& entry : DpiTable())
        choices.push_back({entry.position, entry.value,
                           entry.label ? std::wstring(entry.label) : ResourceText::Load(IDS_DPI_USE_DEFAULT).Wide()});
}

}  // namespace qf
