/*
 * Compares two image versions field by field, and the first difference decides.
 */
#include "tools/WimVersion.h"

namespace qf {

int CompareWimVersions(const WimInfo& first, const WimInfo& second) {
    const int a[] = {first.major, first.minor, first.build, first.servicePackBuild, first.servicePackLevel};
    const int b[] = {second.major, second.minor, second.build, second.servicePackBuild, second.servicePackLevel};
    for (int i = 0; i < 5; ++i) {
        // The cast ranks a negative field highest: -1 becomes 4294967295, above 22621.
        unsigned x = static_cast<unsigned>(a[i]), y = static_cast<unsigned>(b[i]);
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

}  // namespace qf
