// Which of two WIM images is the newer Windows.
#pragma once
#include "tools/WimInfo.h"

namespace qf {

// 1 when first is newer, -1 when older, 0 when equal: major, minor and build
// first; service pack build and level only when those three are equal. The
// numbers compare unsigned, as the image's XML stores them.
int CompareWimVersions(const WimInfo& first, const WimInfo& second);

}  // namespace qf
