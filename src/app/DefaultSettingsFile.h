// The QFWinPE.ini that the first run writes: three sections, their keys in
// a fixed order, each with its default. Free of Windows headers.
#pragma once
#include <span>
#include <string>

#include "process/SettingsSchema.h"

namespace qf {

struct DefaultFileSection {
    const wchar_t* name;
    std::span<const SettingId> keys;
};

std::span<const DefaultFileSection> DefaultFileLayout();

// The file's text: "[Section]" lines, "Key=default" lines, an empty line
// between sections, every line ended by CR LF.
std::wstring DefaultSettingsText();

}  // namespace qf
