#include "drivers/Usb3DriversReady.h"

#include <windows.h>

#include "build/BuildConfig.h"
#include "core/HostInfo.h"
#include "process/ProcessState.h"

namespace qf {
namespace {

struct SelectedWimVersion {
    bool known = false;
    int major = 0, minor = 0;
};

SelectedWimVersion& SelectedVersion() {
    static SelectedWimVersion version;
    return version;
}

bool AtLeast62(int major, int minor) { return major > 6 || (major == 6 && minor >= 2); }

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool Usb3DriversReady(const Usb3Facts& f) {
    if (f.projectType == kProjectQFWinRE) {
        if (!f.useSelectedWim && AtLeast62(f.hostMajor, f.hostMinor)) return true;
        if (f.useSelectedWim && f.selectedWimVersionKnown && AtLeast62(f.selectedWimMajor, f.selectedWimMinor))
            return true;
    } else if (f.projectType == kProjectQFWinPE && f.kitKind != kKitAIK) {
        return true;
    }
    return f.zipPresent && f.x86Present && f.x64Present;
}

void SetSelectedWimVersion(int major, int minor) { SelectedVersion() = {true, major, minor}; }
void ForgetSelectedWimVersion() { SelectedVersion() = {}; }

bool Usb3DriversReady() {
    const BuildConfig& config = PrimaryBuildConfig();
    const HostInfo& host = Host();
    const SelectedWimVersion& wim = SelectedVersion();
    Usb3Facts facts;
    facts.projectType = config.projectType;
    facts.useSelectedWim = config.useSelectedWim;
    facts.hostMajor = host.major;
    facts.hostMinor = host.minor;
    facts.selectedWimVersionKnown = wim.known;
    facts.selectedWimMajor = wim.major;
    facts.selectedWimMinor = wim.minor;
    facts.kitKind = config.kitKind;
    const std::wstring& folder = Process().paths.programFolder;
    facts.zipPresent = Exists(folder + L"\\Win7PEUSB3.zip");
    facts.x86Present = Exists(folder + L"\\Drivers_Win7PEUSB3\\x86");
    facts.x64Present = Exists(folder + L"\\Drivers_Win7PEUSB3\\x64");
    return Usb3DriversReady(facts);
}

}  // namespace qf
