#include "bootwim/BootWimOperation.h"

#include <windows.h>
#include <winioctl.h>

#include "bootwim/BootWimRequest.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "discovery/FileVersion.h"
#include "discovery/InstalledWinRE.h"
#include "discovery/SiblingPrograms.h"
#include "modes/CvwSettings.h"
#include "modes/DataStore.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"
#include "tools/ProcessRunner.h"
#include "tools/WimInfo.h"
#include "tools/WimQueries.h"

namespace qf {

BootWimRequest& BootWim() {
    static BootWimRequest request;
    return request;
}

namespace {

const std::string kZeroReference(4, '\0');

// Opens a device for queries only (no access rights), as the volume and
// disk IOCTLs need.
UniqueHandle OpenDevice(const std::wstring& device) {
    return UniqueHandle(::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
}

std::wstring VolumeNameOf(const std::wstring& mountPoint) {
    wchar_t name[MAX_PATH] = {};
    if (!::GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), name, MAX_PATH)) return {};
    return name;
}

// NB: Wine reaches no file through a volume path (error 66) and gives such
// a root the drive type 0; only then is the volume's first mount path used
// instead. Windows never takes this way.
std::wstring MountPathOf(const std::wstring& volumePath) {
    if (!IsVolumePath(volumePath) || volumePath.size() < 49) return {};
    std::wstring volume = volumePath.substr(0, 49);
    wchar_t names[MAX_PATH + 1] = {};
    DWORD length = 0;
    if (!::GetVolumePathNamesForVolumeNameW(volume.c_str(), names, MAX_PATH, &length) || names[0] == L'\0')
        return {};
    return std::wstring(names) + volumePath.substr(49);
}

bool AnyPathExists(const std::wstring& path) {
    if (PathExists(path)) return true;
    if (!IsVolumePath(path)) return false;
    std::wstring mounted = MountPathOf(path);
    return !mounted.empty() && PathExists(mounted);
}

UINT AnyDriveType(const std::wstring& root) {
    UINT type = ::GetDriveTypeW(root.c_str());
    if (type != DRIVE_UNKNOWN || !IsVolumePath(root)) return type;
    std::wstring mounted = MountPathOf(root);
    return mounted.empty() ? type : ::GetDriveTypeW(mounted.c_str());
}

VolumeDiskCalls SystemDiskCalls() {
    VolumeDiskCalls calls;
    calls.volumeName = [](const std::wstring& mountPoint, std::wstring& name) {
        name = VolumeNameOf(mountPoint);
        return !name.empty();
    };
    calls.extents = [](const std::wstring& device, uint32_t& count, uint32_t& disk, int64_t& offset,
                       int64_t& length) {
        UniqueHandle handle = OpenDevice(device);
        if (!handle) return false;
        VOLUME_DISK_EXTENTS extents{};
        DWORD bytes = 0;
        if (!::DeviceIoControl(handle.Get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents,
                               sizeof(extents), &bytes, nullptr))
            return false;
        count = extents.NumberOfDiskExtents;
        disk = extents.Extents[0].DiskNumber;
        offset = extents.Extents[0].StartingOffset.QuadPart;
        length = extents.Extents[0].ExtentLength.QuadPart;
        return true;
    };
    calls.layout = [](const std::wstring& disk, int32_t& style, uint32_t& signature, uint8_t(&gptId)[16],
                      unsigned long& error) {
        UniqueHandle handle = OpenDevice(disk);
        if (!handle) {
            error = ::GetLastError();
            return false;
        }
        // Room for 131 partition entries.
        alignas(8) unsigned char buffer[18912] = {};
        DWORD bytes = 0;
        if (!::DeviceIoControl(handle.Get(), IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, buffer, sizeof(buffer),
                               &bytes, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(buffer);
        if (layout->PartitionStyle == PARTITION_STYLE_MBR) {
            style = kStyleMbr;
            signature = layout->Mbr.Signature;
        } else if (layout->PartitionStyle == PARTITION_STYLE_GPT) {
            style = kStyleGpt;
            ::memcpy(gptId, &layout->Gpt.DiskId, 16);
        } else {
            style = kStyleRaw;
        }
        return true;
    };
    calls.geometry = [](const std::wstring& disk, uint32_t& bytesPerSector, unsigned long& error) {
        UniqueHandle handle = OpenDevice(disk);
        DISK_GEOMETRY_EX geometry{};
        DWORD bytes = 0;
        if (!handle || !::DeviceIoControl(handle.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                                          sizeof(geometry), &bytes, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        bytesPerSector = geometry.Geometry.BytesPerSector;
        return true;
    };
    return calls;
}

bool EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
    return ok;
}

void WriteReference(DataStore& store, const wchar_t* name, const VolumeDiskInfo& info) {
    const std::string bytes = PartitionReference(info);
    if (!bytes.empty()) store.WriteBinary(name, bytes);
}

// One run of the operation, on the worker.
class BootWimRun {
public:
    explicit BootWimRun(WorkerState& state) : state_(state), request_(BootWim()) {}

    void Run();

private:
    void Progress(int position) { PostNote(state_, ProgressNote::Progress(position, 100, kNoOverall)); }
    void Status(UINT number) { PostNote(state_, ProgressNote::Status(Text(number))); }
    // Ends the operation with a note; quiet makes every code 0.
    void Finish(const std::wstring& text, const std::wstring& detail, int32_t code, int exitCode, bool log = true) {
        if (log) BuildLog::LogLine(text);
        auto note = ProgressNote::Finished(text, request_.quiet ? kBootWimFinishClose : code);
        note->detail = detail;
        request_.exitCode = exitCode;
        PostNote(state_, std::move(note));
    }
    void Fail(UINT number, int exitCode) { Finish(Text(number), {}, kBootWimFinishFailed, exitCode); }
    void Completed(UINT number) { Finish(Text(number), {}, kBootWimFinishCompleted, request_.exitCode); }
    bool Bcd(const std::wstring& arguments) {
        RunSystemTool(L"bcdedit.exe", arguments, 0);
        return LastProcessOutput().lastExitCode == 0;
    }
    void FailWithCode(UINT number, int exitCode) {
        const std::wstring text = Text(number);
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERROR_CODE).c_str(), text.c_str(),
                                     static_cast<int>(LastProcessOutput().lastExitCode)));
        Finish(text, {}, kBootWimFinishFailed, exitCode, false);
    }

    void ResetSteps();
    void RemoveSteps();
    void BootSteps();
    bool CheckCorvane();
    bool DriveCheck();
    bool VerifyWim(DismSession& dism);
    bool CheckRunFile();
    void DriveLetterValues(const std::wstring& windowsVolume);
    void CvwValues();
    void RunFileValues();
    void AskOrRestart();
    void Restart();
    bool CvwMode() const { return request_.cvwBootWim || request_.cvwWinRE; }
    std::wstring HivePath() const { return WimFolderOf(request_.fullWimPath) + L"\\" + kBootWimHiveName; }

    WorkerState& state_;
    BootWimRequest& request_;
    std::wstring corvaneFolder_;
    std::wstring summary_;
};

void BootWimRun::Run() {
    request_.exitCode = 0;
    Progress(10);
    if (!request_.commandLine) BuildLog::LogText(IDS_BW_STARTING);
    if (!IsWindows7OrLater(Host())) return Fail(IDS_BW_ERR_REQUIRES_WIN7, kExitWindowsTooOld);
    if (Optional().regGetValue == nullptr || Optional().regLoadAppKey == nullptr)
        return Fail(IDS_BW_ERR_FUNCTIONS, kExitRequiredFunctionMissing);
    if (request_.reset) return ResetSteps();
    if (request_.remove) return RemoveSteps();
    BootSteps();
}

void BootWimRun::ResetSteps() {
    Status(IDS_BW_READING_BCD);
    Bcd(L"/enum all");
    Progress(50);
    std::wstring entry;
    FindBcdIdentifierByDescription(kBootEntryDescription, entry);
    if (entry.empty()) return Completed(IDS_BW_ENTRY_NOT_FOUND);
    BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ENTRY_FOUND).c_str(), entry.c_str()));
    Status(IDS_BW_REMOVING_SEQUENCE);
    const bool removed = Bcd(L"/bootsequence " + entry + L" /remove");
    Progress(75);
    if (!removed) return Fail(IDS_BW_ERR_SEQUENCE_REMOVE, kExitBootWimBcd);
    Completed(IDS_BW_SEQUENCE_REMOVED);
}

void BootWimRun::RemoveSteps() {
    Status(IDS_BW_READING_BCD);
    Bcd(L"/enum all");
    Progress(30);
    std::wstring entry, device;
    FindBcdIdentifierByDescription(kBootEntryDescription, entry);
    FindBcdIdentifierByDescription(kDeviceEntryDescription, device);
    bool error = false;
    auto failed = [&](UINT number) {
        error = true;
        BuildLog::LogText(number);
        request_.exitCode = kExitBootWimBcd;
    };
    if (!entry.empty()) {
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ENTRY_FOUND).c_str(), entry.c_str()));
        Status(IDS_BW_REMOVING_SEQUENCE);
        const bool removed = Bcd(L"/bootsequence " + entry + L" /remove");
        Progress(50);
        if (!removed) failed(IDS_BW_ERR_SEQUENCE_REMOVE);
        else BuildLog::LogText(IDS_BW_SEQUENCE_REMOVED);
        Status(IDS_BW_REMOVING_ENTRY);
        const bool deleted = Bcd(L"/delete " + entry);
        Progress(75);
        if (!deleted) failed(IDS_BW_ERR_DELETE_ENTRY);
        else BuildLog::LogText(IDS_BW_ENTRY_DELETED);
    } else {
        BuildLog::LogText(IDS_BW_ENTRY_NOT_FOUND);
    }
    if (!device.empty()) {
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_DEVICE_FOUND).c_str(), device.c_str()));
        Status(IDS_BW_REMOVING_DEVICE);
        const bool deleted = Bcd(L"/delete " + device);
        Progress(90);
        if (!deleted) failed(IDS_BW_ERR_DELETE_DEVICE);
        else BuildLog::LogText(IDS_BW_DEVICE_DELETED);
    } else {
        BuildLog::LogText(IDS_BW_DEVICE_NOT_FOUND);
    }
    if (entry.empty() && device.empty()) return Completed(IDS_BW_ENTRIES_NOT_FOUND);
    if (error) {
        Finish(Text(IDS_BW_ERR_DELETING_ENTRIES), {}, kBootWimFinishFailed, request_.exitCode, false);
        BuildLog::LogText(IDS_BW_ERR_ENTRIES_INCOMPLETE);
        return;
    }
    Completed(IDS_BW_ENTRIES_DELETED);
}

bool BootWimRun::CheckCorvane() {
    LoadCVWSettings(Process().paths.settingsPath, Cvw());
    corvaneFolder_ = Located().corvane;
    if (corvaneFolder_.empty()) {
        LocateCorvane();
        corvaneFolder_ = Located().corvane;
    }
    if (!corvaneFolder_.empty() && !HasDriveRoot(corvaneFolder_)) {
        wchar_t full[MAX_PATH] = {};
        if (::GetFullPathNameW(corvaneFolder_.c_str(), MAX_PATH, full, nullptr) != 0) corvaneFolder_ = full;
    }
    FileVersion version;
    ReadFileVersion(corvaneFolder_ + L"\\corvanew.exe", version, true);
    if (!CorvaneFolderValid(corvaneFolder_)) {
        Fail(IDS_BW_ERR_CORVANE_NOT_FOUND, kExitBootWimCorvane);
        return false;
    }
    if (CompareVersions(VersionOf(3, 0, 50, -1), version) < 0) {
        Fail(IDS_BW_ERR_CORVANE_VERSION, kExitBootWimCorvane);
        return false;
    }
    return true;
}

bool BootWimRun::DriveCheck() {
    const std::wstring& path = request_.fullWimPath;
    const std::wstring root = DriveCheckRoot(path);
    const UINT driveType = AnyDriveType(root);
    wchar_t fileSystem[51] = {};
    ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem, 50);

    UniqueHandle device = OpenDevice(DriveCheckDevice(path));
    if (!device) {
        Fail(IDS_BW_ERR_OPEN_DRIVE, kExitBootWimDriveOpen);
        return false;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    alignas(8) unsigned char answer[1024] = {};
    DWORD bytes = 0;
    const BOOL queried = ::DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), answer,
                                           sizeof(answer), &bytes, nullptr);
    device.Reset();
    if (!queried) {
        Fail(IDS_BW_ERR_DRIVE_TYPE, kExitBootWimDriveQuery);
        return false;
    }
    const uint32_t bus = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer)->BusType;
    bool ok = request_.ignoreDriveType || BusSupported(bus, driveType == DRIVE_FIXED, Host().major);
    if (!ok) {
        // A WIM on the boot manager's own disk boots whatever its bus.
        std::wstring bootDevice;
        VolumeDiskInfo bootDisk, wimDisk;
        if (FindBootManagerDevice(bootDevice) && GetVolumeDiskInfo(bootDevice, bootDisk) &&
            GetVolumeDiskInfo(root, wimDisk) && bootDisk.diskNumber == wimDisk.diskNumber)
            ok = true;
    }
    const bool formOk = IsVolumePath(path) || HasDriveRoot(path);
    if (ok && formOk) {
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_PARTITION).c_str(), static_cast<int>(driveType), bus, fileSystem));
        return true;
    }
    const std::wstring text = Text(IDS_BW_ERR_UNSUPPORTED_DRIVE);
    const int reason = (ok ? 0 : 1) + (formOk ? 0 : 2);
    BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_DRIVE_REASON).c_str(), text.c_str(), static_cast<int>(driveType), bus,
                                 fileSystem, reason));
    Finish(text, {}, kBootWimFinishFailed, kExitBootWimUnsupported, false);
    return false;
}

bool BootWimRun::VerifyWim(DismSession& dism) {
    Progress(35);
    Status(IDS_BW_VERIFYING);
    const GeneralSettings& general = General();
    if (dism.Initialize(L"", static_cast<uint32_t>(general.dismControl), true,
                        general.dismSaveLog ? Process().paths.dismLogPath : std::wstring(),
                        general.dismLogLevel) != kDismOk) {
        Fail(IDS_BW_ERR_DISM_INIT, kExitBootWimDism);
        return false;
    }
    WimInfo info;
    int result;
    {
        RedirectionOff redirection;
        result = GetWimInfo(dism, request_.fullWimPath, info);
    }
    if (result != kDismOk) {
        Fail(IDS_BW_ERR_INVALID_WIM, kExitBootWimUnsupported);
        return false;
    }
    BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_WIM_VERSION).c_str(), info.major, info.minor, info.build));
    Progress(45);
    BuildLog::LogText(IDS_BW_PREPARING);
    Status(IDS_BW_PREPARING);
    return true;
}

bool BootWimRun::CheckRunFile() {
    std::wstring& runFile = request_.runFile;
    if (request_.runRequested && runFile.empty()) {
        Fail(IDS_BW_ERR_RUN_NOT_SPECIFIED, kExitBootWimRunFile);
        return false;
    }
    if (runFile.empty()) return true;
    if (IsInWimRunFile(runFile)) {
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_RUN_PATH).c_str(), runFile.c_str()));
    } else {
        const std::wstring asEntered = runFile;
        if (request_.cvwWinRE) {
            const InstalledWinRE& winre = InstalledWinREState();
            const std::wstring folder = winre.activeFolder.empty() ? winre.locatedFolder : winre.activeFolder;
            const size_t slash = request_.fullRunPath.find_last_of(L"\\/");
            const std::wstring copy = folder + L"\\" + request_.fullRunPath.substr(slash + 1);
            if (::CopyFileW(request_.fullRunPath.c_str(), copy.c_str(), FALSE)) request_.fullRunPath = copy;
        }
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_RUN_FULL).c_str(), request_.fullRunPath.c_str()));
        runFile = request_.fullRunPath;
        if (HasDriveRoot(runFile)) {
            const std::wstring volume = VolumeNameOf(runFile.substr(0, 3));
            if (!volume.empty()) {
                runFile = volume + runFile.substr(3);
                BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_RUN_VOLUME).c_str(), runFile.c_str()));
            } else {
                BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_RUN_GUID).c_str(), static_cast<int>(::GetLastError())));
            }
        }
        if (!IsVolumePath(runFile) || !AnyPathExists(runFile)) {
            const std::wstring bare = Text(IDS_BW_RUN_NOT_FOUND);
            const std::wstring text = Text(IDS_ERROR_PREFIX) + L" " + bare;
            BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_TEXT_AND_FILE).c_str(), text.c_str(), runFile.c_str()));
            Finish(text, RunFileDetail(bare, Text(IDS_BW_FULL_PATH), asEntered, request_.fullRunPath),
                   kBootWimFinishFailed, kExitBootWimRunFile, false);
            runFile = asEntered;
            return false;
        }
    }
    if (RunFileTypeOf(runFile) == RunFileType::kUnsupported) {
        const std::wstring bare = Text(IDS_BW_RUN_TYPE);
        const std::wstring text = Text(IDS_ERROR_PREFIX) + L" " + bare;
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_TEXT_AND_FILE).c_str(), text.c_str(), runFile.c_str()));
        Finish(text, bare + L" \r\n" + runFile, kBootWimFinishFailed, kExitBootWimRunType, false);
        return false;
    }
    return true;
}

void BootWimRun::DriveLetterValues(const std::wstring& windowsVolume) {
    BuildLog::LogText(IDS_BW_MATCHING_LETTERS);
    VolumeDiskInfo windows;
    if (!GetVolumeDiskInfo(VolumeOfPath(windowsVolume), windows)) {
        BuildLog::LogText(IDS_BW_ERR_WINDOWS_REFERENCE);
        return;
    }
    DataStore store;
    if (!OpenDataStore(HivePath(), store, true)) {
        BuildLog::LogText(IDS_BW_ERR_SAVE_WINDOWS);
        return;
    }
    store.WriteNumber(L"MatchDrvLetters", 1);
    WriteReference(store, L"WindowsPar", windows);
    wchar_t volume[MAX_PATH] = {};
    HANDLE find = ::FindFirstVolumeW(volume, MAX_PATH);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        wchar_t names[MAX_PATH + 1] = {};
        DWORD length = 0;
        if (!::GetVolumePathNamesForVolumeNameW(volume, names, MAX_PATH, &length)) continue;
        const std::wstring first = names;
        VolumeDiskInfo info;
        if (first.size() == 3 && HasDriveRoot(first) && GetVolumeDiskInfo(volume, info) &&
            (info.style == kStyleMbr || info.style == kStyleGpt)) {
            const std::wstring name = L"MDL_" + first.substr(0, 1);
            WriteReference(store, name.c_str(), info);
        }
    } while (::FindNextVolumeW(find, volume, MAX_PATH));
    ::FindVolumeClose(find);
}

void BootWimRun::CvwValues() {
    DataStore store;
    const std::wstring failure = Text(IDS_BW_ERR_SAVE_CVW);
    if (!OpenDataStore(HivePath(), store, true)) {
        BuildLog::LogLine(failure + L" (0x2)");
        return;
    }
    const CvwSettings& cvw = Cvw();
    store.WriteNumber(L"CVWBootWIM", request_.cvwBootWim ? 1 : 0);
    store.WriteNumber(L"CVWWinRE", request_.cvwWinRE ? 1 : 0);
    store.WriteNumber(L"UpdateQFPrograms", cvw.rebuildNewerQFVers ? 0 : 1);
    store.WriteNumber(L"InitScript", cvw.allowInitScript ? 1 : 0);
    store.WriteNumber(L"InitFlags", (cvw.runWpeinit ? 1 : 0) + (cvw.runNetworkInit ? 2 : 0));
    std::wstring path = corvaneFolder_;
    const std::wstring volume = corvaneFolder_.size() >= 3 ? VolumeNameOf(corvaneFolder_.substr(0, 3)) : L"";
    if (!volume.empty())
        path = volume + corvaneFolder_.substr(3);
    else
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_CVW_GUID).c_str(), static_cast<int>(::GetLastError())));
    store.WriteText(L"CVWPath", path);
    VolumeDiskInfo info;
    if (GetVolumeDiskInfo(volume, info))
        WriteReference(store, L"CVWPar", info);
    else
        BuildLog::LogLine(failure + L" (0x1)");
}

void BootWimRun::RunFileValues() {
    const std::wstring& runFile = request_.runFile;
    if (runFile.empty()) return;
    VolumeDiskInfo info;
    const bool inWim = IsInWimRunFile(runFile);
    if (!inWim && !GetVolumeDiskInfo(VolumeOfPath(runFile), info)) {
        BuildLog::LogText(IDS_BW_ERR_SCRIPT_REFERENCE);
        return;
    }
    DataStore store;
    if (!OpenDataStore(HivePath(), store, true)) {
        BuildLog::LogText(IDS_BW_ERR_SAVE_CONFIG);
        return;
    }
    store.WriteNumber(L"Status", StatusValue(request_.status));
    store.WriteText(L"ScriptFile", runFile);
    if (!inWim) WriteReference(store, L"ScriptPar", info);
}

void BootWimRun::BootSteps() {
    if (request_.wimPath.empty()) {
        std::wstring text = Text(IDS_BW_ERR_NO_WIM);
        BuildLog::LogLine(text);
        if (request_.commandLine) text += L"\n" + Text(IDS_BW_USAGE_HINT);
        return Finish(text, {}, kBootWimFinishFailed, kExitBootWimNoWim, false);
    }
    const std::wstring& full = request_.fullWimPath;
    BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_FULL_WIM).c_str(), full.c_str()));
    if (full.find(L'"') != std::wstring::npos || !AnyPathExists(full)) {
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_FILE_NOT_FOUND).c_str(), full.c_str()));
        return Finish(Text(IDS_BW_ERR_WIM_NOT_FOUND), Text(IDS_BW_WIM_NOT_FOUND_DETAIL) + L"\r\n" + full,
                      kBootWimFinishFailed, kExitBootWimWimMissing, false);
    }
    if (CvwMode() && !CheckCorvane()) return;

    const std::wstring folder = WimFolderOf(full);
    ::DeleteFileW((folder + L"\\QFWinPE_BootWIM.cfg").c_str());
    ::DeleteFileW(HivePath().c_str());
    ResetBootWimConfig(HivePath());
    if (!AnyPathExists(HivePath())) return Fail(IDS_BW_ERR_CONFIG_FILE, kExitBootWimConfigFile);
    Progress(25);

    if (!DriveCheck()) return;
    DismSession dism;
    const bool verified = VerifyWim(dism);
    dism.Shutdown();
    if (!verified) return;
    if (!CheckRunFile()) return;
    if (CvwMode() && !request_.runFile.empty()) request_.force = true;

    const std::wstring windowsFolder = Process().paths.windowsFolder;
    std::wstring windowsVolume = windowsFolder.size() >= 3 ? VolumeNameOf(windowsFolder.substr(0, 3)) : L"";
    if (!windowsVolume.empty()) windowsVolume += windowsFolder.substr(3);
    if (request_.matchDriveLetters && !windowsVolume.empty()) DriveLetterValues(windowsVolume);

    Progress(55);
    if (!Bcd(L"/enum all")) return FailWithCode(IDS_BW_ERR_READ_BCD, kExitBootWimBcd);
    Progress(65);
    std::wstring entry, device;
    FindBcdIdentifierByDescription(kBootEntryDescription, entry);
    FindBcdIdentifierByDescription(kDeviceEntryDescription, device);
    const RootAndRest parts = SplitRootAndRest(full);

    Progress(75);
    if (entry.empty()) {
        if (!Bcd(L"/create /application osloader")) return FailWithCode(IDS_BW_ERR_CREATE_ENTRY, kExitBootWimBcd);
        entry = NewIdentifier(LastProcessOutput().lines);
        Bcd(L"/set " + entry + L" systemroot \\Windows");
        Bcd(L"/set " + entry + L" detecthal Yes");
        Bcd(L"/set " + entry + L" winpe Yes");
        Bcd(L"/set " + entry + L" description " + kBootEntryDescription);
        if (IsWindows8OrLater(Host())) Bcd(L"/set " + entry + L" bootmenupolicy Standard");
    }
    Progress(85);
    if (device.empty()) {
        if (!Bcd(std::wstring(L"/create /d \"") + kDeviceEntryDescription + L"\" /device"))
            return FailWithCode(IDS_BW_ERR_CREATE_DEVICE, kExitBootWimBcd);
        device = NewIdentifier(LastProcessOutput().lines);
    }
    Progress(90);
    const std::wstring ramdisk = L"\"ramdisk=[" + parts.root + L"]" + parts.rest + L"," + device + L"\"";
    Bcd(L"/set " + entry + L" osdevice " + ramdisk);
    Bcd(L"/set " + entry + L" device " + ramdisk);
    if (CvwMode()) CvwValues();
    RunFileValues();

    Progress(95);
    Bcd(L"/set " + device + L" ramdisksdidevice partition=" + parts.root);
    const std::wstring sdi = folder + L"\\boot.sdi";
    if (!(request_.cvwWinRE && FileExists(sdi)))
        ::CopyFileW((windowsFolder + L"\\Boot\\DVD\\PCAT\\BOOT.SDI").c_str(), sdi.c_str(), FALSE);
    if (!AnyPathExists(sdi)) return Fail(IDS_BW_ERR_COPY_SDI, kExitBootWimBootSdi);
    Bcd(L"/set " + device + L" ramdisksdipath \"" + FolderAfterRoot(full) + L"\\boot.sdi\"");
    if (!Bcd(L"/bootsequence " + entry + L" /addfirst")) {
        Fail(IDS_BW_ERR_ADD_SEQUENCE, kExitBootWimBcd);
        ResetBootWimConfig(HivePath());
        return;
    }

    if (CvwMode() && !request_.runFile.empty())
        request_.quiet = !((::GetAsyncKeyState(VK_SHIFT) & 0x8000) && (::GetAsyncKeyState(VK_CONTROL) & 0x8000));
    BuildLog::LogText(IDS_BW_CONFIGURED);
    BuildLog::LogLine(request_.wimPath);
    summary_ = BootSummary({Text(IDS_BW_SUMMARY_WIM), Text(IDS_BW_FULL_PATH), Text(IDS_BW_SUMMARY_RUN)},
                           request_.wimPath, full, request_.runFile, request_.fullRunPath);
    if (request_.commandLine && request_.noBoot)
        return Finish(Text(IDS_BW_CONFIGURED), summary_, kBootWimFinishCompleted, 0, false);
    AskOrRestart();
}

void BootWimRun::AskOrRestart() {
    Progress(100);
    const bool ask = request_.commandLine ? !request_.quiet : request_.prompt;
    if (!ask) return Restart();
    BuildLog::LogText(IDS_BW_USER_PROMPT);
    Ask(state_, std::make_unique<ReplyRequest>(1, Text(IDS_BW_CONFIGURED), summary_),
        CvwMode() ? kBootWimAskRestartCvw : kBootWimAskRestart);
    const int32_t answer = WaitAnswer(state_);
    BuildLog::LogText(answer == kBootWimAnswerRestart ? IDS_BW_USER_RESTART : IDS_BW_USER_NO_RESTART);
    if (answer == kBootWimAnswerClear) {
        BuildLog::LogText(IDS_BW_USER_CLEAR);
        request_.reset = true;
        return ResetSteps();
    }
    if (answer == kBootWimAnswerRestart) return Restart();
    Finish(Text(IDS_BW_DONE), {}, kBootWimFinishClose, 0, false);
}

void BootWimRun::Restart() {
    Status(IDS_BW_BOOTING);
    BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_BOOTING).c_str(), request_.wimPath.c_str()));
    const ShutdownTexts texts{Text(IDS_BW_FMT_SHUTDOWN_CVW_PARAM), Text(IDS_BW_FMT_SHUTDOWN_CVW),
                              Text(IDS_BW_SHUTDOWN_PLAIN), Text(IDS_BW_FMT_RESTART_DELAY), Text(IDS_BW_QFWINRE)};
    const bool parameterFile = RunFileTypeOf(request_.runFile) == RunFileType::kParameterText;
    const std::wstring message =
        ShutdownMessage(texts, CvwMode(), parameterFile, request_.force, request_.forceDelay);
    unsigned long error = 0;
    if (!RequestRestart(message, request_.force, request_.forceDelay, error)) {
        // The boot stays configured; the next restart by hand still boots it.
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_RESTART).c_str(), static_cast<int>(error), error));
        return Finish(Text(IDS_BW_ERR_RESTART), {}, kBootWimFinishFailed, kExitBootWimRestartRefused, false);
    }
    BuildLog::LogText(IDS_BW_RESTART_INITIATED);
    Finish(Text(IDS_BW_DONE), {}, kBootWimFinishClose, request_.exitCode, false);
}

}  // namespace

void RunBootWim(WorkerState& state) { BootWimRun(state).Run(); }

bool GetVolumeDiskInfo(const std::wstring& path, VolumeDiskInfo& info) {
    const DiskInfoOutcome outcome = LookupVolumeDiskInfo(path, SystemDiskCalls(), info);
    if (outcome.failure == DiskInfoFailure::kLayout)
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_LAYOUT).c_str(), static_cast<int>(outcome.error)));
    else if (outcome.failure == DiskInfoFailure::kGeometry)
        BuildLog::LogLine(FormatText(Text(IDS_BW_FMT_ERR_GEOMETRY).c_str(), static_cast<int>(outcome.error)));
    return outcome.ok();
}

void ResetBootWimConfig(const std::wstring& hivePath) {
    DataStore store;
    if (!OpenDataStore(hivePath, store, true)) {
        BuildLog::LogText(IDS_BW_ERR_CLEAR_CONFIG);
        return;
    }
    store.WriteNumber(L"Status", 0);
    store.WriteText(L"ScriptFile", L"");
    store.WriteBinary(L"ScriptPar", kZeroReference);
    store.WriteBinary(L"WindowsPar", kZeroReference);
    store.WriteNumber(L"MatchDrvLetters", 0);
    store.WriteNumber(L"CVWBootWIM", 0);
    store.WriteNumber(L"CVWWinRE", 0);
    store.WriteNumber(L"UpdateQFPrograms", 0);
    store.WriteText(L"CVWPath", L"");
    store.WriteBinary(L"CVWPar", kZeroReference);
    store.WriteNumber(L"InitScript", 0);
    store.WriteNumber(L"InitFlags", 0);
}

bool RequestRestart(const std::wstring& message, bool force, int delaySeconds, unsigned long& error) {
    EnableShutdownPrivilege();
    std::wstring text = message;
    if (::InitiateSystemShutdownW(nullptr, text.data(), force ? static_cast<DWORD>(delaySeconds) : 0, force, TRUE))
        return true;
    error = ::GetLastError();
    return false;
}

}  // namespace qf
