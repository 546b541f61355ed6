/*
 * Turns paths, disk facts and dialog state into the strings, bytes and yes-or-no answers that the
 * Boot WIM operation and its windows act on. No state is kept between calls, and devices are
 * reached only through the callbacks handed to LookupVolumeDiskInfo. Paths come in two forms,
 * \\?\Volume{GUID}\... and D:\..., and IsVolumePath decides which offsets the splitting functions
 * use. The VolumeDiskInfo that a successful lookup fills is the input PartitionReference packs
 * into bytes.
 */
#include "bootwim/BootWimRules.h"

#include <cwctype>

namespace qf {
namespace {

// The length test comes first because the loop indexes both strings by the size of a.
bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// The volume prefix, "Volume{GUID}", the whole root with both backslashes,
// and "{GUID}".
constexpr size_t kVolumePrefixLength = 4;
// "Volume" has 6 characters and "{GUID}" 38, which makes 44. The whole root adds the prefix and
// the closing backslash: 4 + 44 + 1 = 49.
constexpr size_t kVolumeRootName = 44;
constexpr size_t kVolumeRootLength = 49;
constexpr size_t kIdentifierLength = 38;

// Appends the lowest byte first, whatever the machine's byte order, and drops what lies above
// count bytes. The value 2048 with count 8 gives 00 08 and six zero bytes.
void PutLittle(std::string& bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool BusSupported(uint32_t busType, bool fixedDrive, int windowsMajor) {
    if (busType == kBusUnknown || busType == 4) return false;
    if (busType >= 12 && busType <= 16) return false;
    // These two types must be caught before the last return, which looks at the drive type but not
    // at the Windows version. A fixed NVMe drive is refused on Windows 8 and accepted on Windows
    // 10.
    if (busType == kBusNvme || busType == kBusScm) return fixedDrive && windowsMajor >= 10;
    if (busType > kBusScm) return false;
    return fixedDrive;
}

bool IsVolumePath(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0; }

bool HasDriveRoot(const std::wstring& path) {
    return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// D:\Images\boot.wim splits into D: and \Images\boot.wim. In a volume path the root is characters
// 4 to 47, and the rest starts at 48 with the backslash after the closing brace. A path that ends
// at its root leaves rest empty.
RootAndRest SplitRootAndRest(const std::wstring& fullPath) {
    RootAndRest parts;
    if (IsVolumePath(fullPath)) {
        parts.root = fullPath.substr(kVolumePrefixLength, kVolumeRootName);
        if (fullPath.size() > kVolumePrefixLength + kVolumeRootName)
            parts.rest = fullPath.substr(kVolumePrefixLength + kVolumeRootName);
    } else {
        parts.root = fullPath.substr(0, 2);
        if (fullPath.size() > 2) parts.rest = fullPath.substr(2);
    }
    return parts;
}

std::wstring DriveCheckRoot(const std::wstring& fullPath) {
    return IsVolumePath(fullPath) ? fullPath.substr(0, kVolumeRootLength) : fullPath.substr(0, 3);
}

// The trailing backslash has to go: with it the name means the root folder of the volume, without
// it the volume device itself.
std::wstring DriveCheckDevice(const std::wstring& fullPath) {
    if (IsVolumePath(fullPath)) {
        std::wstring root = DriveCheckRoot(fullPath);
        if (!root.empty() && root.back() == L'\\') root.pop_back();
        return root;
    }
    return fullPath.empty() ? std::wstring() : std::wstring(L"\\\\.\\") + fullPath[0] + L":";
}

// Only the brace is searched for, so the wording and language of the answer don't matter. Lines
// after the first one with a brace are not looked at, and a short line gives fewer than 38
// characters.
std::wstring NewIdentifier(const std::vector<std::wstring>& lines) {
    for (const std::wstring& line : lines) {
        size_t brace = line.find(L'{');
        if (brace != std::wstring::npos) return line.substr(brace, kIdentifierLength);
    }
    return {};
}

std::wstring WimFolderOf(const std::wstring& fullPath) {
    size_t cut = fullPath.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : fullPath.substr(0, cut);
}

// C:\Images\boot.wim gives \Images. C:\boot.wim gives an empty string, because the only backslash
// of its rest is at position 0; WimFolderOf returns C: for the same path.
std::wstring FolderAfterRoot(const std::wstring& fullPath) {
    const std::wstring rest = SplitRootAndRest(fullPath).rest;
    size_t cut = rest.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : rest.substr(0, cut);
}

// A name shorter than four characters is compared whole and so matches none of the extensions.
RunFileType RunFileTypeOf(const std::wstring& runFile) {
    std::wstring_view tail(runFile);
    if (tail.size() > 4) tail = tail.substr(tail.size() - 4);
    for (const wchar_t* script : {L".cmd", L".qfs", L".run"})
        if (EqualNoCase(tail, script)) return RunFileType::kScript;
    for (const wchar_t* text : {L".txt", L".cvw"})
        if (EqualNoCase(tail, text)) return RunFileType::kParameterText;
    return RunFileType::kUnsupported;
}

bool IsInWimRunFile(const std::wstring& runFile) {
    return runFile.size() >= 5 && EqualNoCase(std::wstring_view(runFile).substr(0, 5), L"[WIM]");
}

uint32_t StatusValue(int status) { return status < 1 ? 1u : static_cast<uint32_t>(status); }

std::wstring BootSummary(const BootWimTexts& texts, const std::wstring& wimPath, const std::wstring& fullWimPath,
                         const std::wstring& runFile, const std::wstring& fullRunPath) {
    std::wstring summary = texts.summaryWim + L"\r\n" + wimPath;
    // Only the lengths are compared: an absolute path as long as the entered one is not shown a
    // second time.
    if (fullWimPath.size() != wimPath.size()) summary += L"\r\n" + texts.fullPath + L" " + fullWimPath;
    if (!runFile.empty()) {
        summary += L"\r\n\r\n" + texts.summaryRun + L"\r\n" + runFile;
        if (fullRunPath.size() != runFile.size()) summary += L"\r\n" + texts.fullPath + L" " + fullRunPath;
    }
    return summary;
}

std::wstring RunFileDetail(const std::wstring& text, const std::wstring& fullPathLabel, const std::wstring& runFile,
                           const std::wstring& fullRunPath) {
    std::wstring detail = text + L" \r\n" + runFile;
    if (fullRunPath.size() != runFile.size()) detail += L"\r\n" + fullPathLabel + L" " + fullRunPath;
    return detail;
}

namespace {
// Replaces the first marker only, and returns the format unchanged when it has none. The value is
// inserted as plain text, so a percent sign in it is not read as a format.
std::wstring Fill(const std::wstring& format, const std::wstring& marker, const std::wstring& value) {
    std::wstring text = format;
    size_t at = text.find(marker);
    if (at != std::wstring::npos) text.replace(at, marker.size(), value);
    return text;
}
}  // namespace

std::wstring ShutdownMessage(const ShutdownTexts& texts, bool cvwMode, bool parameterRunFile, bool force,
                             int delaySeconds) {
    std::wstring message;
    if (cvwMode)
        message = Fill(parameterRunFile ? texts.cvwParameterFormat : texts.cvwFormat, L"%s", texts.imageName);
    else
        message = texts.plain;
    if (force && delaySeconds > 0) message += L" " + Fill(texts.delayFormat, L"%d", std::to_wstring(delaySeconds));
    return message;
}

// The byte 1 and the style byte come first, then the disk's identity, then the start sector: 1 + 1
// + 4 + 8 = 14 bytes for MBR, 1 + 1 + 16 + 8 = 26 for GPT. The GPT id is copied in its stored byte
// order.
std::string PartitionReference(const VolumeDiskInfo& info) {
    std::string bytes;
    if (info.style != kStyleMbr && info.style != kStyleGpt) return bytes;
    bytes.push_back(1);
    bytes.push_back(static_cast<char>(info.style));
    if (info.style == kStyleMbr)
        PutLittle(bytes, info.mbrSignature, 4);
    else
        bytes.append(reinterpret_cast<const char*>(info.gptDiskId), 16);
    PutLittle(bytes, static_cast<uint64_t>(info.startingSector), 8);
    return bytes;
}

// Results are gathered in found and handed over only at the end, so info stays cleared after a
// failure at any step. The error code comes from the layout and geometry queries alone; path and
// extent failures leave it 0.
DiskInfoOutcome LookupVolumeDiskInfo(const std::wstring& path, const VolumeDiskCalls& calls, VolumeDiskInfo& info) {
    info = VolumeDiskInfo{};
    DiskInfoOutcome outcome;
    std::wstring volume = path;
    // A bare "C:" needs its backslash because the mount point lookup takes a root such as "C:\". A
    // failed lookup empties the name, which the next check then reports as a path failure.
    if (volume.size() == 2 && volume[1] == L':') volume += L'\\';
    if (volume.size() >= 3 && volume[1] == L':' && volume[2] == L'\\') {
        std::wstring name;
        if (!calls.volumeName || !calls.volumeName(volume.substr(0, 3), name)) name.clear();
        volume = name;
    }
    if (!IsVolumePath(volume) || volume.size() <= 6) {
        outcome.failure = DiskInfoFailure::kPath;
        return outcome;
    }
    if (volume.back() == L'\\') volume.pop_back();

    uint32_t extents = 0, diskNumber = 0;
    int64_t offset = 0, length = 0;
    if (!calls.extents || !calls.extents(volume, extents, diskNumber, offset, length) || extents != 1) {
        outcome.failure = DiskInfoFailure::kExtents;
        return outcome;
    }
    const std::wstring disk = L"\\\\.\\PhysicalDrive" + std::to_wstring(diskNumber);
    VolumeDiskInfo found;
    found.diskNumber = diskNumber;
    found.startingOffset = offset;
    found.extentLength = length;
    if (!calls.layout || !calls.layout(disk, found.style, found.mbrSignature, found.gptDiskId, outcome.error)) {
        outcome.failure = DiskInfoFailure::kLayout;
        return outcome;
    }
    if (!calls.geometry || !calls.geometry(disk, found.bytesPerSector, outcome.error)) {
        outcome.failure = DiskInfoFailure::kGeometry;
        return outcome;
    }
    // Offset 1048576 with 512-byte sectors gives sector 2048. A reported sector size of 0 leaves
    // the sector at 0 instead of dividing by it.
    if (found.bytesPerSector != 0) found.startingSector = found.startingOffset / found.bytesPerSector;
    info = found;
    return outcome;
}

std::wstring VolumeOfPath(const std::wstring& volumePath) {
    size_t cut = volumePath.size() > 4 ? volumePath.find(L'\\', 4) : std::wstring::npos;
    return cut == std::wstring::npos ? volumePath : volumePath.substr(0, cut);
}

// Both "Tools\a.cmd" and "\Tools\a.cmd" give the request "[WIM]\Tools\a.cmd", the form
// IsInWimRunFile recognises.
InWimRunFile InWimRunFileFrom(const std::wstring& editText) {
    InWimRunFile run;
    if (editText.empty()) return run;
    run.kept = editText[0] == L'\\' ? editText : L"\\" + editText;
    run.request = L"[WIM]" + run.kept;
    return run;
}

int ProgressTitleKind(bool cvwBootWim, bool cvwWinRE) { return cvwBootWim ? 1 : (cvwWinRE ? 2 : 0); }

// Text typed into the edit is enough to allow clearing, but opening needs a set path outside the
// WIM.
BootWimMenuState BootWimMenuEnabling(bool wimChosen, bool windows7OrLater, bool runPathSet, bool runEditHasText,
                                     bool runInWim) {
    BootWimMenuState state;
    state.clearWim = wimChosen;
    state.showDetails = wimChosen && windows7OrLater;
    state.clearRun = runPathSet || runEditHasText;
    state.openRun = runPathSet && !runInWim;
    return state;
}

bool MenuAllowedAt(long mouseY, long descriptionTop) { return mouseY >= descriptionTop; }

}  // namespace qf
