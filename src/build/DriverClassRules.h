// The device classes whose installed drivers a build may collect from the
// host, with the drivers that are never collected, and the [InstalledDrivers]
// settings that change them.
#pragma once
#include <string>
#include <vector>

namespace qf {

class SettingsFile;

struct DriverClassRule {
    std::wstring className;  // device setup class name
    std::wstring classGuid;  // registry text form with braces
    bool collect = true;     // off by default for "USB"
    bool otherVersions = true;
    bool wholeStore = false;
    bool skipInstalledCopy = false;
    bool useBuiltInExclusions = true;
    std::vector<std::wstring> excludedInfNames;   // built in, lower case
    std::vector<std::wstring> excludedDeviceIds;  // built in, lower case
    std::vector<std::wstring> userExclusions;     // from the settings file, lower-cased
};

// Bits of a class key in [InstalledDrivers]. A key sets all five switches.
enum DriverClassBits : int {
    kDriverClassCollect = 0x01,
    kDriverClassNoOtherVersions = 0x02,
    kDriverClassWholeStore = 0x04,
    kDriverClassNoBuiltInExclusions = 0x08,
    kDriverClassSkipInstalledCopy = 0x10,
};

// User exclusion keys are "<class>-Exclude-1" up to this number.
inline constexpr int kMaxDriverClassExclusions = 99;

// The built-in table, in its order: Net, HDC, SCSIAdapter, USB.
std::vector<DriverClassRule> BuiltInDriverClassRules();

void ApplyDriverClassBits(int bits, DriverClassRule& rule);

// Rebuilds rules from the built-in table and applies [InstalledDrivers]: a
// class key present and not negative sets the switches; the exclusion keys
// are read from 1 up to the first missing or empty one.
void LoadDriverClassRules(SettingsFile& file, std::vector<DriverClassRule>& rules);

}  // namespace qf
