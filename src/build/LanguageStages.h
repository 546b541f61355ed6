// What the language, locale, time zone and package stages share with the
// drivers stage.
#pragma once
#include <cstdint>
#include <string>

namespace qf {

struct BuildRun;

// The item bar's marquee on, or off at position (of 100).
void ItemMarqueeOn(const BuildRun& run);
void ItemMarqueeOff(const BuildRun& run, int32_t position);

// A folder (not a file) at path.
bool FolderExists(const std::wstring& path);

}  // namespace qf
