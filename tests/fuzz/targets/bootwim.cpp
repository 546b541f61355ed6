// The Boot WIM rules on what a user or a tool hands them: WIM and run file
// paths as typed (root and rest, the drive check's root and device, folders,
// run-file types, the dialog's in-WIM form, the summary), bcdedit /create's
// answer (the new identifier), and a volume's place on its disk through
// played device calls (the partition reference the launcher reads).
//
// Input: a 56-byte header that plays the disk (shorter inputs are padded
// with zero bytes), then text lines. Line 0 is the path looked up, line 1 the
// volume name the mount-point query answers; every line is also a path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bootwim/BootWimRules.h"
#include "support/FuzzText.h"

using namespace qf;
using qf::fuzz::OutputLines;

namespace {

constexpr size_t kHeaderLength = 56;

struct Play {
    uint8_t flags = 0;  // bit 0..3: volume name, extents, layout, geometry succeed; 4 fixed; 5 CVW; 6 force
    uint8_t extents = 0;
    int8_t style = 0;
    uint8_t windowsMajor = 0;
    uint32_t diskNumber = 0;
    int64_t offset = 0;
    int64_t length = 0;
    uint32_t signature = 0;
    uint8_t gptId[16] = {};
    uint32_t bytesPerSector = 0;
    uint32_t bus = 0;
    int32_t number = 0;  // the status and the restart delay
};

template <typename T>
T Take(const uint8_t* header, size_t& at) {
    T value;
    std::memcpy(&value, header + at, sizeof value);
    at += sizeof value;
    return value;
}

Play ReadPlay(const uint8_t* data, size_t size) {
    uint8_t header[kHeaderLength] = {};
    std::memcpy(header, data, size < kHeaderLength ? size : kHeaderLength);
    Play p;
    size_t at = 0;
    p.flags = Take<uint8_t>(header, at);
    p.extents = Take<uint8_t>(header, at);
    p.style = Take<int8_t>(header, at);
    p.windowsMajor = Take<uint8_t>(header, at);
    p.diskNumber = Take<uint32_t>(header, at);
    p.offset = Take<int64_t>(header, at);
    p.length = Take<int64_t>(header, at);
    p.signature = Take<uint32_t>(header, at);
    std::memcpy(p.gptId, header + at, 16);
    at += 16;
    p.bytesPerSector = Take<uint32_t>(header, at);
    p.bus = Take<uint32_t>(header, at);
    p.number = Take<int32_t>(header, at);
    return p;
}

wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring Folded(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = Fold(c);
    return out;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

uint64_t Little(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

void CheckPath(const std::wstring& path) {
    // The run file's type: its last four characters, any case.
    const std::wstring tail = Folded(path.size() > 4 ? std::wstring_view(path).substr(path.size() - 4) : path);
    const RunFileType type = RunFileTypeOf(path);
    const bool script = tail == L".cmd" || tail == L".qfs" || tail == L".run";
    const bool text = tail == L".txt" || tail == L".cvw";
    QF_FUZZ_CHECK(type == (script ? RunFileType::kScript : text ? RunFileType::kParameterText
                                                                : RunFileType::kUnsupported));
    QF_FUZZ_CHECK(IsInWimRunFile(path) == (path.size() >= 5 && Folded(path.substr(0, 5)) == L"[wim]"));

    // Root and rest put together give the path back; the drive check's root
    // and device come from its front.
    const bool volume = IsVolumePath(path);
    QF_FUZZ_CHECK(volume == StartsWith(path, L"\\\\?\\"));
    const RootAndRest parts = SplitRootAndRest(path);
    if (volume) {
        QF_FUZZ_CHECK(parts.root.size() <= 44 && L"\\\\?\\" + parts.root + parts.rest == path);
        QF_FUZZ_CHECK(parts.rest.empty() || parts.root.size() == 44);
    } else {
        QF_FUZZ_CHECK(parts.root.size() <= 2 && parts.root + parts.rest == path);
    }
    const std::wstring checkRoot = DriveCheckRoot(path);
    QF_FUZZ_CHECK(StartsWith(path, checkRoot) && checkRoot.size() <= (volume ? 49u : 3u));
    const std::wstring device = DriveCheckDevice(path);
    if (volume) {
        QF_FUZZ_CHECK(device == (EndsWith(checkRoot, L"\\") ? checkRoot.substr(0, checkRoot.size() - 1) : checkRoot));
    } else if (!path.empty()) {
        QF_FUZZ_CHECK(device == std::wstring(L"\\\\.\\") + path[0] + L":");
    } else {
        QF_FUZZ_CHECK(device.empty());
    }

    // The WIM's folder ends at its last separator; the folder after the root
    // is the front of the rest up to its last separator.
    const std::wstring folder = WimFolderOf(path);
    QF_FUZZ_CHECK(StartsWith(path, folder));
    const size_t lastSeparator = path.find_last_of(L"\\/");
    if (lastSeparator == std::wstring::npos)
        QF_FUZZ_CHECK(folder.empty());
    else
        QF_FUZZ_CHECK(folder.size() == lastSeparator && IsSeparator(path[folder.size()]));
    const std::wstring afterRoot = FolderAfterRoot(path);
    QF_FUZZ_CHECK(StartsWith(parts.rest, afterRoot));
    if (!afterRoot.empty()) QF_FUZZ_CHECK(IsSeparator(parts.rest[afterRoot.size()]));
    QF_FUZZ_CHECK(StartsWith(path, VolumeOfPath(path)));

    // The dialog's in-WIM run file: a "\" in front once, the request its
    // "[WIM]" form, and keeping it again changes nothing.
    const InWimRunFile inWim = InWimRunFileFrom(path);
    if (path.empty()) {
        QF_FUZZ_CHECK(inWim.kept.empty() && inWim.request.empty());
    } else {
        QF_FUZZ_CHECK(inWim.kept.front() == L'\\' && EndsWith(inWim.kept, path));
        QF_FUZZ_CHECK(inWim.kept.size() - path.size() == (path.front() == L'\\' ? 0u : 1u));
        QF_FUZZ_CHECK(inWim.request == L"[WIM]" + inWim.kept && IsInWimRunFile(inWim.request));
        QF_FUZZ_CHECK(InWimRunFileFrom(inWim.kept).kept == inWim.kept);
    }
}

void CheckSummaries(const std::vector<std::wstring>& lines) {
    const BootWimTexts texts{L"The following WIM will boot when the system restarts:", L"Full path:",
                             L"Run file specified:"};
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::wstring& wim = lines[i];
        const std::wstring& full = lines[i + 1];
        const std::wstring head = texts.summaryWim + L"\r\n" + wim;
        const std::wstring summary = BootSummary(texts, wim, full, L"", L"");
        QF_FUZZ_CHECK(StartsWith(summary, head));
        QF_FUZZ_CHECK((summary == head) == (wim.size() == full.size()));
        if (summary != head) QF_FUZZ_CHECK(summary == head + L"\r\n" + texts.fullPath + L" " + full);
        // A run file adds its own block after the WIM's; an empty one none.
        const std::wstring withRun = BootSummary(texts, wim, full, full, wim);
        if (full.empty()) {
            QF_FUZZ_CHECK(withRun == summary);
            continue;
        }
        QF_FUZZ_CHECK(StartsWith(withRun, summary + L"\r\n\r\n" + texts.summaryRun + L"\r\n" + full));
        QF_FUZZ_CHECK((withRun.size() == summary.size() + 4 + texts.summaryRun.size() + 2 + full.size()) ==
                      (wim.size() == full.size()));
    }
}

void CheckIdentifier(const std::vector<std::wstring>& lines) {
    const std::wstring id = NewIdentifier(lines);
    size_t first = 0;
    while (first < lines.size() && lines[first].find(L'{') == std::wstring::npos) ++first;
    if (first == lines.size()) {
        QF_FUZZ_CHECK(id.empty());
        return;
    }
    const std::wstring& line = lines[first];
    QF_FUZZ_CHECK(!id.empty() && id.front() == L'{' && id.size() <= 38);
    QF_FUZZ_CHECK(line.find(id) == line.find(L'{'));
    QF_FUZZ_CHECK(id.size() == 38 || line.size() - line.find(L'{') == id.size());
}

void CheckDiskInfo(const Play& p, const std::vector<std::wstring>& lines) {
    const std::wstring path = lines.empty() ? std::wstring() : lines[0];
    const std::wstring volumeName = lines.size() > 1 ? lines[1] : std::wstring(L"\\\\?\\Volume{0}\\");
    std::wstring askedDevice, askedDisk;
    int calls = 0;
    VolumeDiskCalls play;
    play.volumeName = [&](const std::wstring& mountPoint, std::wstring& name) {
        QF_FUZZ_CHECK(mountPoint.size() == 3 && mountPoint[1] == L':' && mountPoint[2] == L'\\');
        ++calls;
        if (!(p.flags & 1)) return false;
        name = volumeName;
        return true;
    };
    play.extents = [&](const std::wstring& device, uint32_t& extents, uint32_t& disk, int64_t& offset,
                       int64_t& length) {
        askedDevice = device;
        ++calls;
        if (!(p.flags & 2)) return false;
        extents = p.extents;
        disk = p.diskNumber;
        offset = p.offset;
        length = p.length;
        return true;
    };
    play.layout = [&](const std::wstring& disk, int32_t& style, uint32_t& signature, uint8_t (&gptId)[16],
                      unsigned long& error) {
        askedDisk = disk;
        ++calls;
        if (!(p.flags & 4)) {
            error = 50;
            return false;
        }
        style = p.style;
        signature = p.signature;
        std::memcpy(gptId, p.gptId, 16);
        return true;
    };
    play.geometry = [&](const std::wstring& disk, uint32_t& bytesPerSector, unsigned long& error) {
        QF_FUZZ_CHECK(disk == askedDisk);
        ++calls;
        if (!(p.flags & 8)) {
            error = 1;
            return false;
        }
        bytesPerSector = p.bytesPerSector;
        return true;
    };

    VolumeDiskInfo info;
    info.style = 99;
    info.diskNumber = 7;
    const DiskInfoOutcome outcome = LookupVolumeDiskInfo(path, play, info);
    QF_FUZZ_CHECK(calls <= 4);
    // The device asked is the volume (for a drive path the mount point's
    // volume name) without one trailing backslash.
    const bool drivePath = (path.size() == 2 && path[1] == L':') || (path.size() >= 3 && path[1] == L':' && path[2] == L'\\');
    std::wstring volume = drivePath ? ((p.flags & 1) ? volumeName : std::wstring()) : path;
    if (outcome.failure == DiskInfoFailure::kPath) {
        QF_FUZZ_CHECK(askedDevice.empty() && (!IsVolumePath(volume) || volume.size() <= 6));
    } else {
        if (EndsWith(volume, L"\\")) volume.pop_back();
        QF_FUZZ_CHECK(askedDevice == volume && IsVolumePath(askedDevice) && askedDevice.size() >= 6);
    }
    if (!askedDisk.empty()) QF_FUZZ_CHECK(askedDisk == L"\\\\.\\PhysicalDrive" + std::to_wstring(p.diskNumber));
    const VolumeDiskInfo cleared;
    if (!outcome.ok()) {
        // A failed lookup leaves nothing of an earlier one, nor half of its own.
        QF_FUZZ_CHECK(info.style == 0 && info.diskNumber == 0 && info.startingOffset == 0 &&
                      info.startingSector == 0 && info.extentLength == 0 && info.mbrSignature == 0 &&
                      info.bytesPerSector == 0 && std::memcmp(info.gptDiskId, cleared.gptDiskId, 16) == 0);
        QF_FUZZ_CHECK(PartitionReference(info).empty());
        if (outcome.failure == DiskInfoFailure::kLayout) QF_FUZZ_CHECK(outcome.error == 50);
        return;
    }
    // Only a volume of exactly one extent has a place on a disk.
    QF_FUZZ_CHECK(p.extents == 1 && (p.flags & 14) == 14);
    QF_FUZZ_CHECK(info.diskNumber == p.diskNumber && info.startingOffset == p.offset &&
                  info.extentLength == p.length && info.bytesPerSector == p.bytesPerSector);
    QF_FUZZ_CHECK(info.startingSector == (p.bytesPerSector ? p.offset / static_cast<int64_t>(p.bytesPerSector) : 0));

    const std::string reference = PartitionReference(info);
    if (info.style == kStyleMbr) {
        QF_FUZZ_CHECK(reference.size() == 14 && Little(reference, 2, 4) == p.signature);
        QF_FUZZ_CHECK(static_cast<int64_t>(Little(reference, 6, 8)) == info.startingSector);
    } else if (info.style == kStyleGpt) {
        QF_FUZZ_CHECK(reference.size() == 26 && std::memcmp(reference.data() + 2, p.gptId, 16) == 0);
        QF_FUZZ_CHECK(static_cast<int64_t>(Little(reference, 18, 8)) == info.startingSector);
    } else {
        QF_FUZZ_CHECK(reference.empty());
    }
    if (!reference.empty()) QF_FUZZ_CHECK(reference[0] == 1 && reference[1] == info.style);
}

void CheckMessages(const Play& p) {
    const bool fixed = p.flags & 16;
    const bool supported = BusSupported(p.bus, fixed, p.windowsMajor);
    QF_FUZZ_CHECK(!supported || fixed);
    if (p.bus == kBusNvme || p.bus == kBusScm) QF_FUZZ_CHECK(supported == (fixed && p.windowsMajor >= 10));
    if (p.bus > kBusScm) QF_FUZZ_CHECK(!supported);

    const uint32_t status = StatusValue(p.number);
    QF_FUZZ_CHECK(status >= 1 && (p.number < 1 || status == static_cast<uint32_t>(p.number)));

    const ShutdownTexts texts{L"Operation in %s.", L"Restart to boot %s.", L"Restart to boot the WIM.",
                              L"Restarting in %d seconds.", L"QFWinRE"};
    const bool cvw = p.flags & 32, force = p.flags & 64;
    for (bool parameter : {false, true}) {
        const std::wstring message = ShutdownMessage(texts, cvw, parameter, force, p.number);
        const std::wstring base = !cvw ? texts.plain : parameter ? L"Operation in QFWinRE." : L"Restart to boot QFWinRE.";
        if (force && p.number > 0)
            QF_FUZZ_CHECK(message == base + L" Restarting in " + std::to_wstring(p.number) + L" seconds.");
        else
            QF_FUZZ_CHECK(message == base);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Play play = ReadPlay(data, size);
    const std::vector<std::wstring> lines =
        size > kHeaderLength ? OutputLines(qf::fuzz::Bytes(data + kHeaderLength, size - kHeaderLength))
                             : std::vector<std::wstring>();
    for (const std::wstring& line : lines) CheckPath(line);
    CheckSummaries(lines);
    CheckIdentifier(lines);
    CheckDiskInfo(play, lines);
    CheckMessages(play);
    return 0;
}
