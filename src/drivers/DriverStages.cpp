// The build's stages that reach the host's drivers and networks: the Wi-Fi
// profiles and the drivers added to the image.
#include <windows.h>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/LanguageStages.h"
#include "core/BuildLog.h"
#include "core/FileTree.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "drivers/InstalledDrivers.h"
#include "drivers/WiFiExport.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"

namespace qf {
namespace {

bool WlanFunctionsPresent() { return SystemWlanCalls().Complete(); }

bool ImageMatchesHost(const BuildRun& run) {
    const HostInfo& host = Host();
    return run.imageVersion.major == host.major && run.imageVersion.minor == host.minor &&
           run.image64 == host.Is64BitWindows();
}

// Copies each collected store folder below installedFolder under its own
// name.
void CopyCollectedFolders(const std::vector<std::wstring>& folders, const std::wstring& installedFolder) {
    // The store is below System32, which a 32-bit program on 64-bit Windows
    // would otherwise see as SysWOW64, finding nothing to copy.
    RedirectionOff redirectionOff;
    for (const std::wstring& folder : folders) {
        size_t slash = folder.rfind(L'\\');
        if (slash == std::wstring::npos) continue;
        CopyTree(folder, installedFolder + folder.substr(slash));
    }
}

}  // namespace

void ExportWifiProfiles(BuildRun& run) {
    const BuildConfig& c = run.config;
    if (!c.wifiExportProfiles || Host().major < 10 || run.WinPE() || run.imageVersion.major < 10) return;
    if (!WlanFunctionsPresent()) {
        BuildLog::LogText(IDS_LPD_INFO_WIFI_UNSUPPORTED);
        return;
    }
    run.Show(Text(IDS_LPD_EXPORTING_WIFI));
    run.Progress(25, 42);
    ExportWifiProfilesToImage(run, run.mountFolder + L"\\Windows\\System32\\Wi-Fi-Profiles");
}

void AddImageDrivers(BuildRun& run) {
    BuildConfig& c = run.config;
    const std::wstring drivers = c.programFolder + L"\\Drivers";
    const std::wstring installed = drivers + L"\\__InstalledDrivers__";
    // Left by an earlier build that ended early, whatever the option says now.
    DeleteTree(installed);

    if (c.addInstalledDrivers) {
        if (ImageMatchesHost(run)) {
            ::CreateDirectoryW(drivers.c_str(), nullptr);
            ::CreateDirectoryW(installed.c_str(), nullptr);
            run.LogAndShow(Text(IDS_LPD_PREPARING_INSTALLED_DRIVERS));
            run.Progress(0, -1);
            CollectHostDrivers(c.driverClassRules, c.collectedDriverFolders);
            CopyCollectedFolders(c.collectedDriverFolders, installed);
        } else {
            BuildLog::LogText(IDS_LPD_INSTALLED_DRIVERS_SKIPPED);
            c.addInstalledDrivers = false;
        }
    }

    const std::wstring usb3 = c.programFolder + L"\\Drivers_Win7PEUSB3\\" + (run.image64 ? L"x64" : L"x86");
    const bool useUsb3 = General().win7PeUsb3 && FolderExists(usb3) && run.imageVersion.major == 6 &&
                         run.imageVersion.minor == 1;
    const bool driversFolder = FolderExists(drivers);
    if (((c.addDrivers || c.addInstalledDrivers) && driversFolder) || useUsb3) {
        run.LogAndShow(Text(IDS_LPD_ADDING_DRIVERS));
        run.Progress(0, -1);
        std::wstring first;
        if (c.addDrivers && driversFolder)
            first = drivers;  // searched recursively: the installed ones below it come along
        else if (c.addInstalledDrivers && driversFolder)
            first = installed;
        run.dism.AddDrivers(first, useUsb3 ? usb3 : std::wstring(), c.dismForceUnsigned);
        run.LogDismOutput();
        if (run.Checkpoint()) {
            DeleteTree(installed);
            return;
        }
    }
    if (c.addInstalledDrivers) {
        BuildLog::LogText(IDS_LPD_CLEANING_INSTALLED_DRIVERS);
        DeleteTree(installed);
    }
}

}  // namespace qf
