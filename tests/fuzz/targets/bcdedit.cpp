// bcdedit's output: split into lines as the runner does, then every reader
// of the boot configuration and the walk over the system's volumes.
#include <cstddef>
#include <cstdint>

#include "discovery/BcdParse.h"
#include "discovery/VolumeLookup.h"
#include "support/FuzzText.h"

using namespace qf;
using qf::fuzz::OutputLines;

namespace {

constexpr unsigned long kAccessDenied = 5, kFileNotFound = 2;

bool IsPart(std::wstring_view part, std::wstring_view of) { return of.find(part) != std::wstring_view::npos; }

void CheckRamdisk(const RamdiskPath& path, std::wstring_view line) {
    QF_FUZZ_CHECK(!path.fileName.empty());
    QF_FUZZ_CHECK(path.fileName.find(L'\\') == std::wstring::npos);
    QF_FUZZ_CHECK(IsPart(path.device, line) && IsPart(path.folderPart, line) && IsPart(path.fileName, line));
}

// The lines stand for the system's volumes: line i is a volume name and
// line i+1 its NT device name. No lines: the walk cannot start (access
// denied); a name without a device line: the query fails (not found).
VolumeLookup WalkVolumes(const std::vector<std::wstring>& lines, const std::wstring& device) {
    size_t at = 0;
    VolumeCalls calls;
    auto give = [&](std::wstring& name, unsigned long& error) {
        if (at >= lines.size()) {
            error = at == 0 ? kAccessDenied : kNoMoreVolumes;
            return false;
        }
        name = lines[at];
        return true;
    };
    calls.first = give;
    calls.next = [&](std::wstring& name, unsigned long& error) {
        at += 2;
        return give(name, error);
    };
    calls.query = [&](const std::wstring& queryName, std::wstring& ntName, unsigned long& error) {
        QF_FUZZ_CHECK(at < lines.size() && IsPart(queryName, lines[at]));
        if (at + 1 >= lines.size()) {
            error = kFileNotFound;
            return false;
        }
        ntName = lines[at + 1];
        return true;
    };
    return FindVolumeOfDevice(device, calls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::wstring> lines = OutputLines(qf::fuzz::Bytes(data, size));

    for (const std::wstring& line : lines) {
        std::wstring value = BcdValue(line);
        QF_FUZZ_CHECK(value.size() + kBcdValueColumn <= line.size() || value.empty());
        QF_FUZZ_CHECK(value.empty() || (value.back() != L' ' && value.back() != L'\t'));
        RamdiskPath path;
        if (ParseRamdiskDevice(line, path)) CheckRamdisk(path, line);
        std::wstring queryName;
        if (VolumeNameForQuery(line, queryName)) QF_FUZZ_CHECK(queryName.size() + 5 == line.size());
        if (IsNtDeviceName(line)) QF_FUZZ_CHECK(BeginsWithNoCase(line, L"\\device"));
    }

    std::wstring all;
    for (const std::wstring& line : lines) all += line + L'\n';
    std::wstring sequence = FindRecoverySequence(lines);
    RamdiskPath path;
    if (!sequence.empty() && FindRamdiskPath(lines, sequence, path)) {
        QF_FUZZ_CHECK(FindBcdEntry(lines, sequence) < lines.size());
        CheckRamdisk(path, all);
    }
    for (std::wstring_view id : {L"{current}", L"{", L"{default}"}) {
        size_t entry = FindBcdEntry(lines, id);
        QF_FUZZ_CHECK(entry <= lines.size());
        if (entry < lines.size()) FindBcdElement(lines, entry, L"device");
        if (FindRamdiskPath(lines, id, path)) CheckRamdisk(path, all);
    }
    FindBcdElement(lines, lines.size(), L"device");

    std::wstring device = ParseBootManagerDevice(lines);
    std::wstring id = ParseIdentifierByDescription(lines, L"Windows Recovery");
    QF_FUZZ_CHECK(id.empty() || id.front() == L'{');
    if (!lines.empty()) ParseIdentifierByDescription(lines, lines.back());

    VolumeLookup found = WalkVolumes(lines, device.empty() ? path.device : device);
    if (found.error == VolumeLookupError::kNone && !found.volumePath.empty()) {
        std::wstring queryName;
        QF_FUZZ_CHECK(VolumeNameForQuery(found.volumePath, queryName));
    }
    return 0;
}
