#include "discovery/VolumeLookup.h"

#include "discovery/BcdParse.h"

namespace qf {

VolumeLookup FindVolumeOfDevice(const std::wstring& device, const VolumeCalls& calls) {
    VolumeLookup result;
    std::wstring name;
    if (!calls.first(name, result.code)) {
        result.error = VolumeLookupError::kEnumerate;
        return result;
    }
    for (;;) {
        std::wstring queryName, ntName;
        if (!VolumeNameForQuery(name, queryName)) {
            result.error = VolumeLookupError::kBadVolumePath;
            return result;
        }
        if (!calls.query(queryName, ntName, result.code)) {
            result.error = VolumeLookupError::kQuery;
            return result;
        }
        if (EqualsNoCase(ntName, device)) {
            result.volumePath = name;
            return result;
        }
        unsigned long error = 0;
        if (!calls.next(name, error)) {
            if (error != kNoMoreVolumes) {
                result.error = VolumeLookupError::kFinish;
                result.code = error;
            }
            return result;
        }
    }
}

}  // namespace qf
