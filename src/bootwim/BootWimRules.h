// The decisions of the Boot WIM operation and its windows, on plain strings
// and numbers: drive support, the ramdisk paths, bcdedit identifiers, run
// files, the boot summary, partition references and the shutdown message.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qf {

// Exit codes of the Boot WIM operation (with 3 and 4 of start-up).
enum BootWimExit : int {
    kExitBootWimBcd = 5,
    kExitBootWimDriveQuery = 6,
    kExitBootWimDriveOpen = 7,
    kExitBootWimBootSdi = 8,
    kExitBootWimDism = 30,
    kExitBootWimNoWim = 50,
    kExitBootWimWimMissing = 51,
    kExitBootWimUnsupported = 52,
    kExitBootWimRunFile = 53,
    kExitBootWimRunType = 54,
    kExitBootWimCorvane = 55,
    kExitBootWimConfigFile = 56,
    kExitBootWimRestartRefused = 57,
};

// Finished-note codes the Boot WIM windows know.
enum BootWimFinish : int32_t {
    kBootWimFinishClose = 0,
    kBootWimFinishFailed = 2,
    kBootWimFinishCompleted = 3,
};

// Markers of the restart question; the window's answers.
inline constexpr int32_t kBootWimAskRestart = 10;
inline constexpr int32_t kBootWimAskRestartCvw = 11;
inline constexpr int32_t kBootWimAnswerRestart = 1;
inline constexpr int32_t kBootWimAnswerNoRestart = 2;
inline constexpr int32_t kBootWimAnswerClear = 3;

inline constexpr wchar_t kBootEntryDescription[] = L"QFWINPE_BOOTWIM_BOOT_ENTRY";
inline constexpr wchar_t kDeviceEntryDescription[] = L"QFWINPE_BOOTWIM_DEVICE_ENTRY";
inline constexpr wchar_t kBootWimHiveName[] = L"QFWinPE_BootWIM";

// Storage bus types as the storage property query reports them.
enum : uint32_t { kBusUnknown = 0, kBusScsi = 1, kBusUsb = 7, kBusNvme = 17, kBusScm = 18 };
inline constexpr unsigned kDriveRemovable = 2, kDriveFixed = 3;

// Whether a WIM on a drive of that bus may boot from a RAM disk.
bool BusSupported(uint32_t busType, bool fixedDrive, int windowsMajor);

bool IsVolumePath(const std::wstring& path);   // begins with \\?\ (any case of the rest)
bool HasDriveRoot(const std::wstring& path);   // a letter, ":" and "\"

// The ramdisk elements' parts: "Volume{GUID}" (the 44 characters after \\?\)
// or "D:", and the rest of the path, which begins with "\".
struct RootAndRest {
    std::wstring root;
    std::wstring rest;
};
RootAndRest SplitRootAndRest(const std::wstring& fullPath);

// The drive check's root (\\?\Volume{GUID}\ or "D:\") and the device it
// opens (\\?\Volume{GUID} or \\.\D:).
std::wstring DriveCheckRoot(const std::wstring& fullPath);
std::wstring DriveCheckDevice(const std::wstring& fullPath);

// The 38 characters from the first "{" of the first line that holds one
// (bcdedit /create's answer); empty when no line has one.
std::wstring NewIdentifier(const std::vector<std::wstring>& lines);

// The folder of the WIM: up to its last "\" (or "/"), without it.
std::wstring WimFolderOf(const std::wstring& fullPath);
// The folder after its root, for ramdisksdipath (empty for a root folder).
std::wstring FolderAfterRoot(const std::wstring& fullPath);

enum class RunFileType { kUnsupported, kScript, kParameterText };
// By the last four characters, any case.
RunFileType RunFileTypeOf(const std::wstring& runFile);
bool IsInWimRunFile(const std::wstring& runFile);  // begins with "[WIM]", any case

// The Status value: the request's status, at least 1.
uint32_t StatusValue(int status);

// The texts the summary and the messages are made of, loaded by the caller.
struct BootWimTexts {
    std::wstring summaryWim;   // "The following WIM will boot when the system restarts:"
    std::wstring fullPath;     // "Full path:"
    std::wstring summaryRun;   // "Run file specified:"
};
std::wstring BootSummary(const BootWimTexts& texts, const std::wstring& wimPath, const std::wstring& fullWimPath,
                         const std::wstring& runFile, const std::wstring& fullRunPath);

// "<text>" + " " + CR LF + the run file as entered (+ CR LF "Full path: ..."
// when the full path differs in length): the detail of a run-file failure.
std::wstring RunFileDetail(const std::wstring& text, const std::wstring& fullPathLabel, const std::wstring& runFile,
                           const std::wstring& fullRunPath);

struct ShutdownTexts {
    std::wstring cvwParameterFormat;  // "... Corvane operation in %s."
    std::wstring cvwFormat;           // "... restart to boot %s."
    std::wstring plain;
    std::wstring delayFormat;         // "Restarting in %d seconds."
    std::wstring imageName;           // "QFWinRE"
};
std::wstring ShutdownMessage(const ShutdownTexts& texts, bool cvwMode, bool parameterRunFile, bool force,
                             int delaySeconds);

// Where a volume lies on its disk.
struct VolumeDiskInfo {
    int32_t style = 0;  // 0 unknown, 1 MBR, 2 GPT, 3 RAW
    uint32_t diskNumber = 0;
    int64_t startingOffset = 0;
    int64_t startingSector = 0;
    int64_t extentLength = 0;
    uint32_t mbrSignature = 0;
    uint8_t gptDiskId[16] = {};
    uint32_t bytesPerSector = 0;
};
enum : int32_t { kStyleUnknown = 0, kStyleMbr = 1, kStyleGpt = 2, kStyleRaw = 3 };

// The launcher's partition reference: 14 bytes for MBR, 26 for GPT; empty
// for any other style.
std::string PartitionReference(const VolumeDiskInfo& info);

// The device calls of a volume lookup, passed in so that tests play disks.
struct VolumeDiskCalls {
    // GetVolumeNameForVolumeMountPointW of "X:\".
    std::function<bool(const std::wstring& mountPoint, std::wstring& volumeName)> volumeName;
    // IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS of the volume (no trailing "\"):
    // the number of extents and the first one.
    std::function<bool(const std::wstring& device, uint32_t& extents, uint32_t& diskNumber, int64_t& offset,
                       int64_t& length)>
        extents;
    // IOCTL_DISK_GET_DRIVE_LAYOUT_EX of \\.\PhysicalDriveN: the style and id; the error.
    std::function<bool(const std::wstring& disk, int32_t& style, uint32_t& signature, uint8_t (&gptId)[16],
                       unsigned long& error)>
        layout;
    // IOCTL_DISK_GET_DRIVE_GEOMETRY_EX: bytes per sector; the error.
    std::function<bool(const std::wstring& disk, uint32_t& bytesPerSector, unsigned long& error)> geometry;
};

enum class DiskInfoFailure { kNone, kPath, kExtents, kLayout, kGeometry };
struct DiskInfoOutcome {
    DiskInfoFailure failure = DiskInfoFailure::kNone;
    unsigned long error = 0;
    bool ok() const { return failure == DiskInfoFailure::kNone; }
};

// Fills info for path ("C:", "C:\...", or a volume path). The volume must
// have exactly one extent: a spanned volume has no single partition, and
// none leaves no disk to ask. info is cleared first.
DiskInfoOutcome LookupVolumeDiskInfo(const std::wstring& path, const VolumeDiskCalls& calls, VolumeDiskInfo& info);

// A run file or Windows folder up to the first "\" after its fourth
// character (\\?\Volume{GUID}).
std::wstring VolumeOfPath(const std::wstring& volumePath);

// The Boot WIM dialog's run file from the run edit when the file lies in the
// WIM: the text kept for the next opening ("\" in front) and the request's
// "[WIM]" form (empty for an empty edit).
struct InWimRunFile {
    std::wstring kept;
    std::wstring request;
};
InWimRunFile InWimRunFileFrom(const std::wstring& editText);

// The title of the progress window: 0 BootWIM, 1 CVW BootWIM, 2 CVW WinRE.
int ProgressTitleKind(bool cvwBootWim, bool cvwWinRE);

// The context menu's enabled commands.
struct BootWimMenuState {
    bool clearWim = false;
    bool showDetails = false;
    bool clearRun = false;
    bool openRun = false;
};
BootWimMenuState BootWimMenuEnabling(bool wimChosen, bool windows7OrLater, bool runPathSet, bool runEditHasText,
                                     bool runInWim);

// A mouse request above the top of the description shows no menu.
bool MenuAllowedAt(long mouseY, long descriptionTop);

}  // namespace qf
