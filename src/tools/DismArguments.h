// The dism.exe command lines of every DISM operation, built from plain
// strings. A value placed between double quotes must not hold a double
// quote itself, and a locale placed bare must hold neither a blank nor a
// quote; no value may hold U+0000, where the command line would end. Such a
// value would change which arguments dism.exe sees, so it is refused (no
// text) and nothing is run.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

inline constexpr size_t kMaxDismCommandLine = 2047;
inline constexpr size_t kMaxDismWorkingDirectory = 499;
inline constexpr size_t kMaxProcessCommandLine = 399;

using DismArgs = std::optional<std::wstring>;

// "value" in double quotes; nothing when the value holds a double quote or
// U+0000. A trailing backslash is doubled so that it does not escape the
// closing quote ("D:\" would otherwise reach dism.exe as D:").
std::optional<std::wstring> QuotedValue(std::wstring_view value);
// A value placed without quotes; nothing when it holds a blank, tab, quote
// or U+0000.
std::optional<std::wstring> BareValue(std::wstring_view value);

DismArgs MountArguments(std::wstring_view wimPath, std::wstring_view mountFolder, bool readOnly);
DismArgs CommitArguments(std::wstring_view mountFolder);
DismArgs UnmountArguments(std::wstring_view mountFolder);
inline constexpr const wchar_t* kMountedInfoArguments = L"/get-mountedwiminfo";
inline constexpr const wchar_t* kCleanupArguments = L"/cleanup-wim";
DismArgs AddPackageArguments(std::wstring_view packagePath, std::wstring_view image);
DismArgs AddDriverArguments(std::wstring_view driverFolder, std::wstring_view image, bool forceUnsigned);
DismArgs SetAllIntlArguments(std::wstring_view locale, std::wstring_view image);
DismArgs SetInputLocaleArguments(std::wstring_view inputLocale, std::wstring_view image);
DismArgs SetTimeZoneArguments(std::wstring_view timeZone, std::wstring_view image);
DismArgs ExportArguments(std::wstring_view source, int32_t index, std::wstring_view destination);
DismArgs WimInfoArguments(std::wstring_view wimPath);
DismArgs OptimizeExportArguments(std::wstring_view source, std::wstring_view destination);

// "<folder>\dism.exe" <arguments>, then the log options: " /logpath:" with
// the path in quotes when there is one, and " /loglevel:1" for level 0 or
// " /loglevel:2" for level 1 (level 2 is DISM's own default). Nothing when
// the folder or log path holds a quote or U+0000, or the arguments U+0000.
std::optional<std::wstring> DismCommandLine(std::wstring_view dismFolder, std::wstring_view arguments,
                                            std::wstring_view logPath, int logLevel);

// The name a WIM is moved to while it is rebuilt: its extension (or, with
// none, its file name when it has a folder) replaced by "__tempopt.wim".
std::wstring OptimizeTempName(std::wstring_view wimPath);

// Lines of /Get-WimInfo output that begin an image ("Index : 1").
int CountImageIndexLines(const std::vector<std::wstring>& lines);

// Any line holding text (case-sensitive), as /get-mountedwiminfo is read.
bool AnyLineContains(const std::vector<std::wstring>& lines, std::wstring_view text);

}  // namespace qf
