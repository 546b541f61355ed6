#include "discovery/InstalledWinRE.h"

#include <vector>

#include "core/BuildLog.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "discovery/BcdParse.h"
#include "discovery/FindFileInTree.h"
#include "discovery/VolumeLookup.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/ProcessRunner.h"

namespace qf {
namespace {

std::wstring ExpandedSystemDriveRecovery() {
    wchar_t buffer[MAX_PATH];
    DWORD length = ::ExpandEnvironmentStringsW(L"%SystemDrive%\\Recovery", buffer, MAX_PATH);
    return length > 0 && length <= MAX_PATH ? buffer : L"";
}

uint64_t FreeMiB(const std::wstring& folder) {
    ULARGE_INTEGER available{};
    std::wstring root = folder.empty() || folder.back() == L'\\' ? folder : folder + L"\\";
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart / 1024 / 1024;
}

// The four default places, for one file name; the folder where it is, or empty.
std::wstring SearchDefaults(const std::wstring& deviceFolder, const std::wstring& device,
                            const std::wstring& windowsFolder, const std::wstring& name) {
    std::wstring found;
    if (!deviceFolder.empty()) FindFileInTree(deviceFolder, name, found);
    if (found.empty() && !device.empty()) FindFileInTree(device + L"\\Recovery", name, found);
    if (found.empty() && !windowsFolder.empty() &&
        IsExistingFile(windowsFolder + L"\\System32\\Recovery\\" + name))
        found = windowsFolder + L"\\System32\\Recovery";
    if (found.empty()) {
        std::wstring recovery = ExpandedSystemDriveRecovery();
        if (!recovery.empty()) FindFileInTree(recovery, name, found);
    }
    return found;
}

// A \Device name becomes the volume path without its trailing "\"; any other
// device is used as it is (and so is one that cannot be resolved).
std::wstring ResolveDevice(const std::wstring& device) {
    if (!IsNtDeviceName(device)) return device;
    std::wstring volume;
    if (!NtDeviceToVolumePath(device, volume)) return device;
    if (!volume.empty() && volume.back() == L'\\') volume.pop_back();
    return volume;
}

}  // namespace

InstalledWinRE& InstalledWinREState() {
    static InstalledWinRE state;
    return state;
}

void LocateInstalledWinRE(bool searchDefaults, WinRELocateTrace* trace) {
    LocateInstalledWinRE(Host(), Process().paths.windowsFolder, searchDefaults, trace);
}

void LocateInstalledWinRE(const HostInfo& host, const std::wstring& windowsFolder, bool searchDefaults,
                          WinRELocateTrace* trace) {
    InstalledWinRE& winre = InstalledWinREState();
    winre.Clear();
    WinRELocateTrace local;
    WinRELocateTrace& t = trace ? *trace : local;
    t = WinRELocateTrace{};
    if (!IsWindows7OrLater(host)) return;

    RunSystemTool(L"bcdedit.exe", L"/enum all", 0);
    t.bcdQueried = true;
    const std::vector<std::wstring> lines = LastProcessOutput().lines;

    std::wstring device, deviceFolder;
    RamdiskPath ramdisk;
    std::wstring recoveryId = FindRecoverySequence(lines);
    if (!recoveryId.empty() && FindRamdiskPath(lines, recoveryId, ramdisk)) {
        device = ResolveDevice(ramdisk.device);
        deviceFolder = device + ramdisk.folderPart;
        t.bcdFilePath = deviceFolder + L"\\" + ramdisk.fileName;
        if (IsExistingFile(t.bcdFilePath)) {
            winre.activeFolder = winre.locatedFolder = deviceFolder;
            winre.fileName = ramdisk.fileName;
            winre.fileAttributes = ::GetFileAttributesW(t.bcdFilePath.c_str());
            winre.freeSpaceMiB = FreeMiB(winre.activeFolder);
        }
    }
    if (!winre.locatedFolder.empty() || !searchDefaults) return;

    t.searched = true;
    RedirectionOff redirectionOff;
    for (const wchar_t* name : {L"winre.wim", L"winre.dat"}) {
        std::wstring found = SearchDefaults(deviceFolder, device, windowsFolder, name);
        if (!found.empty()) {
            winre.locatedFolder = found;
            winre.fileName = name;
            return;
        }
    }
    winre.fileName.clear();
}

std::vector<UINT> LogInstalledWinRELocation(const InstalledWinRE& winre, const WinRELocateTrace& trace) {
    std::vector<UINT> notes;
    if (!trace.bcdQueried) return notes;
    if (!winre.activeFolder.empty()) {
        BuildLog::LogLine(FormatText(Text(IDS_FMT_WINRE_LOCATED_ACTIVE).c_str(), winre.activeFolder.c_str(),
                                     winre.fileName.c_str()));
        return notes;
    }
    if (!trace.bcdFilePath.empty()) {
        BuildLog::LogLine(FormatText(Text(IDS_FMT_WARN_WINRE_INSTALLED_MISSING).c_str(), trace.bcdFilePath.c_str()));
        notes.push_back(IDS_WARN_WINRE_INSTALLED_MISSING);
    }
    if (!trace.searched) return notes;
    if (!winre.locatedFolder.empty()) {
        BuildLog::LogLine(FormatText(Text(IDS_FMT_WINRE_LOCATED).c_str(), winre.locatedFolder.c_str(),
                                     winre.fileName.c_str()));
        return notes;
    }
    BuildLog::LogTextWithPrefix(IDS_WINRE_DEFAULTS_MISSING);
    notes.push_back(IDS_WINRE_DEFAULTS_MISSING);
    return notes;
}

bool FindBootManagerDevice(std::wstring& device) {
    RunSystemTool(L"bcdedit.exe", L"/enum {bootmgr}", 0);
    device = ParseBootManagerDevice(LastProcessOutput().lines);
    if (device.empty()) return false;
    device = ResolveDevice(device);
    return true;
}

void FindBcdIdentifierByDescription(const std::wstring& text, std::wstring& identifier) {
    identifier = ParseIdentifierByDescription(LastProcessOutput().lines, text);
}

bool NtDeviceToVolumePath(const std::wstring& device, std::wstring& volumePath) {
    volumePath.clear();
    HANDLE find = INVALID_HANDLE_VALUE;
    VolumeCalls calls;
    calls.first = [&find](std::wstring& name, unsigned long& error) {
        wchar_t buffer[MAX_PATH];
        find = ::FindFirstVolumeW(buffer, MAX_PATH);
        error = ::GetLastError();
        if (find == INVALID_HANDLE_VALUE) return false;
        name = buffer;
        return true;
    };
    calls.next = [&find](std::wstring& name, unsigned long& error) {
        wchar_t buffer[MAX_PATH];
        if (!::FindNextVolumeW(find, buffer, MAX_PATH)) {
            error = ::GetLastError();
            return false;
        }
        name = buffer;
        return true;
    };
    calls.query = [](const std::wstring& queryName, std::wstring& ntName, unsigned long& error) {
        wchar_t buffer[MAX_PATH];
        if (::QueryDosDeviceW(queryName.c_str(), buffer, MAX_PATH) == 0) {
            error = ::GetLastError();
            return false;
        }
        ntName = buffer;
        return true;
    };
    VolumeLookup lookup = FindVolumeOfDevice(device, calls);
    if (find != INVALID_HANDLE_VALUE) ::FindVolumeClose(find);
    switch (lookup.error) {
        case VolumeLookupError::kEnumerate:
            BuildLog::LogLine(FormatText(Text(IDS_FMT_ERR_ENUM_VOLUMES).c_str(), static_cast<int>(lookup.code)));
            break;
        case VolumeLookupError::kBadVolumePath:
            BuildLog::LogText(IDS_ERR_BAD_VOLUME_PATH);
            break;
        case VolumeLookupError::kQuery:
            BuildLog::LogLine(FormatText(Text(IDS_FMT_ERR_QUERY_DEVICE).c_str(), static_cast<int>(lookup.code)));
            break;
        case VolumeLookupError::kFinish:
            BuildLog::LogLine(FormatText(Text(IDS_FMT_ERR_FINISH_VOLUMES).c_str(), static_cast<int>(lookup.code)));
            break;
        case VolumeLookupError::kNone:
            break;
    }
    volumePath = lookup.volumePath;
    return !volumePath.empty() && volumePath[0] == L'\\';
}

}  // namespace qf
