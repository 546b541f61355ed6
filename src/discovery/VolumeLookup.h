// Which volume an NT device name (\Device\HarddiskVolume1) belongs to: the
// decision logic of walking the system's volumes, with the volume calls
// passed in so that it can be tested without them.
#pragma once
#include <functional>
#include <string>

namespace qf {

struct VolumeCalls {
    // FindFirstVolumeW / FindNextVolumeW: false with the error code when none.
    std::function<bool(std::wstring& volumeName, unsigned long& error)> first;
    std::function<bool(std::wstring& volumeName, unsigned long& error)> next;
    // QueryDosDeviceW of the name without \\?\ and the trailing "\".
    std::function<bool(const std::wstring& queryName, std::wstring& ntName, unsigned long& error)> query;
};

enum class VolumeLookupError { kNone, kEnumerate, kBadVolumePath, kQuery, kFinish };

struct VolumeLookup {
    std::wstring volumePath;  // \\?\Volume{...}\ when found
    VolumeLookupError error = VolumeLookupError::kNone;
    unsigned long code = 0;   // the system error of the failure
};

constexpr unsigned long kNoMoreVolumes = 18;  // ERROR_NO_MORE_FILES: the end, not a failure

// The first volume whose NT name equals device (case-insensitive). A bad
// volume name or a failed query ends the walk with that error.
VolumeLookup FindVolumeOfDevice(const std::wstring& device, const VolumeCalls& calls);

}  // namespace qf
