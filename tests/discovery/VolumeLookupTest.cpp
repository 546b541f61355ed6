/*
 * Runs FindVolumeOfDevice over scripted volume lists, so the result does not depend on the
 * machine's own disks. Each table row carries a FakeVolumes, and its Calls() turns that into the
 * three callbacks the lookup takes: start the walk, step it, and query one volume's NT name. The
 * callbacks share the row's position and error settings through a captured pointer, so the row
 * must outlive the lookup.
 */
#include <gtest/gtest.h>

#include <vector>

#include "discovery/VolumeLookup.h"

using namespace qf;

namespace {
// A system with these volumes (name, NT name); the walk ends with endError.
struct FakeVolumes {
    std::vector<std::pair<std::wstring, std::wstring>> volumes;
    unsigned long firstError = 0;  // not 0: FindFirstVolumeW fails
    unsigned long endError = kNoMoreVolumes;
    unsigned long queryError = 0;  // not 0: every query fails
    size_t at = 0;
    int queries = 0;

    VolumeCalls Calls() {
        VolumeCalls c;
        c.first = [this](std::wstring& name, unsigned long& error) {
            at = 0;
            // An empty list cannot start the walk either; without a firstError it reports
            // kNoMoreVolumes, the same code as a normal end.
            if (firstError || volumes.empty()) {
                error = firstError ? firstError : kNoMoreVolumes;
                return false;
            }
            name = volumes[0].first;
            return true;
        };
        c.next = [this](std::wstring& name, unsigned long& error) {
            // Steps before it compares: with two volumes the first call hands out index 1, and the
            // second finds 2 >= 2 and reports endError.
            if (++at >= volumes.size()) {
                error = endError;
                return false;
            }
            name = volumes[at].first;
            return true;
        };
        c.query = [this](const std::wstring& query, std::wstring& nt, unsigned long& error) {
            ++queries;
            if (queryError) {
                error = queryError;
                return false;
            }
            for (const auto& v : volumes)
                if (v.first == L"\\\\?\\" + query + L"\\") nt = v.second;
            return true;
        };
        return c;
    }
};

const std::wstring kVolumeC = L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}\\";
const std::wstring kVolumeZ = L"\\\\?\\Volume{00000000-0000-0000-0000-00000000005a}\\";
const std::wstring kHidden = L"\\\\?\\Volume{5d3c1a2e-0000-0000-0000-100000000000}\\";
}  // namespace

TEST(VolumeLookup, FindsTheVolumeOfADeviceOrReportsWhyNot) {
    // FakeVolumes is filled by position: volumes, firstError, endError, queryError. So {..., 0,
    // kNoMoreVolumes, 6} lets the walk start and end normally and makes the query fail with 6.
    struct Case {
        const char* what;
        FakeVolumes system;
        std::wstring device;
        std::wstring volume;
        VolumeLookupError error;
        unsigned long code;
    } cases[] = {
        {"second volume, case-insensitive",
         {{{kVolumeC, L"\\Device\\HarddiskVolume2"}, {kHidden, L"\\Device\\HarddiskVolume1"}}},
         L"\\device\\harddiskvolume1", kHidden, VolumeLookupError::kNone, 0},
        {"no volume has that device: the end of the walk is no failure",
         {{{kVolumeC, L"\\Device\\HarddiskVolume1"}, {kVolumeZ, L"\\Device\\HarddiskVolume2"}}},
         L"\\Device\\HarddiskVolume7", L"", VolumeLookupError::kNone, 0},
        {"enumeration cannot start", {{}, 21}, L"\\Device\\HarddiskVolume1", L"", VolumeLookupError::kEnumerate, 21},
        {"a volume name without the trailing backslash stops the walk",
         {{{kVolumeC.substr(0, kVolumeC.size() - 1), L"\\Device\\HarddiskVolume1"}}},
         L"\\Device\\HarddiskVolume1", L"", VolumeLookupError::kBadVolumePath, 0},
        {"the query fails", {{{kVolumeC, L"x"}}, 0, kNoMoreVolumes, 6}, L"\\Device\\HarddiskVolume1", L"",
         VolumeLookupError::kQuery, 6},
        {"the walk ends with another error", {{{kVolumeC, L"\\Device\\HarddiskVolume1"}}, 0, 5},
         L"\\Device\\HarddiskVolume9", L"", VolumeLookupError::kFinish, 5},
    };
    // Not const, because Calls() hands out callbacks that change the row's position and counter.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeLookup r = FindVolumeOfDevice(c.device, c.system.Calls());
        EXPECT_EQ(r.volumePath, c.volume);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.code, c.code);
    }
}
