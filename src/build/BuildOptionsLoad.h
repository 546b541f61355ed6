// The loading of the build options from the settings file into a build
// configuration: one table that binds each settings key to its field, so
// that the key, its default and its range rule stay in the settings schema,
// and the rules that join several keys or look beyond the file.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "build/BuildConfig.h"
#include "process/SettingsSchema.h"

namespace qf {

class SettingsFile;

struct BuildOptionField {
    SettingId id;
    std::variant<bool BuildConfig::*, int BuildConfig::*, std::wstring BuildConfig::*> field;
};

// Every [Options] key, the DISM keys of [General] and the folders of [Paths].
std::span<const BuildOptionField> BuildOptionFields();

// The schema's defaults into every bound field (the constructor's share).
void SetBuildOptionDefaults(BuildConfig& config);

// Reads every bound key; a missing, empty or out-of-range value takes the
// field of defaults. Then: DismControl gains 0x10 when [General] ConsoleOpts
// has bit 0x01; build script hidden and log are forced off without their
// switches; the time zone number gives the zone's name and display text (all
// three empty outside the table); EfiSysBinFile is resolved against the
// program folder and kept only when the file exists; a BuildID gives the
// build ID text and zeroes the build GUID (one that IsUsableBuildId refuses
// is logged as a warning and ignored), else the text is the GUID's; the
// driver class table is rebuilt with [InstalledDrivers]. The package list and
// the image language are emptied first. A file that is not open gives the
// defaults.
void LoadBuildOptions(SettingsFile& file, const BuildConfig& defaults, BuildConfig& config);
// The same on the primary record with the defaults record, after taking the
// program's folders from start-up (the requirements check's step).
void LoadBuildOptions(SettingsFile& file);

// A BuildID that can be part of a file name: 1 to kMaxBuildIdLength
// characters, none below U+0020 or among < > : " / \ | ? *, no "..", and no
// dot or blank at the end. Loading drops any other value with a warning, and
// the build then uses the generated ID.
inline constexpr size_t kMaxBuildIdLength = 200;  // leaves room for the marker's prefix in 255
bool IsUsableBuildId(std::wstring_view text);

// A value that starts with "\" or has ":" as its second character as it is,
// anything else below the program folder; empty stays empty.
std::wstring EfiSysBinPath(std::wstring_view value, std::wstring_view programFolder);

}  // namespace qf
