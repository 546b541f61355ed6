// The driver-store folders of the drivers that the running Windows uses for
// the device classes of the rules: the device instances in the class
// registry, their installed INF found again in the driver store by content,
// and optionally other versions of the same driver.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "build/DriverClassRules.h"

namespace qf {

// Where the level-4 lines go; tests collect them.
using DriverTrace = std::function<void(const std::wstring&)>;

// classRoot: the key that holds one subkey per class GUID (the product's is
// HKLM\SYSTEM\CurrentControlSet\Control\Class in the 64-bit view);
// windowsFolder: holds Inf and System32\DriverStore\FileRepository. folders
// is refilled, each folder once. Never fails as a whole: what cannot be read
// contributes nothing.
void CollectInstalledDrivers(const std::vector<DriverClassRule>& rules, HKEY classRoot,
                             const std::wstring& windowsFolder, std::vector<std::wstring>& folders,
                             const DriverTrace& trace);

// The product's call: the system's class registry and Windows folder, the
// lines into the log at level 4.
void CollectHostDrivers(const std::vector<DriverClassRule>& rules, std::vector<std::wstring>& folders);

// The same-device test of an INF's bytes: a "classguid" line within the
// first 30 lines that names classGuid, then, from that line on, a line that
// contains description or deviceId (an empty one never matches). All
// arguments lower case.
bool InfBelongsToDevice(std::string_view bytes, const std::wstring& classGuid, const std::wstring& description,
                        const std::wstring& deviceId);

}  // namespace qf
