// The two DISM session operations that read a WIM without mounting it. Both
// always run dism.exe, also when the session uses the programming interface.
#pragma once
#include <string>

#include "tools/ImagePrograms.h"
#include "tools/WimInfo.h"

namespace qf {

class DismSession;

// "/English /Get-WimInfo" of image 1. info is cleared first in every case.
// 0 a version was found, 2 not initialised, 8 empty path or dism.exe not
// started, 9 dism.exe's exit code was not 0, 10 no version in the output.
int GetWimInfo(DismSession& dism, const std::wstring& wimPath, WimInfo& info);

// "/List-Image" of image 1, scanned line by line (nothing of the listing is
// kept). 0, 2, 8, 9 as above; 11 dism.exe older than 6.2 (the DISM too old
// flag is set). The record is cleared first when the session is initialised
// and the path is not empty.
int ListImagePrograms(DismSession& dism, const std::wstring& wimPath, ImagePrograms& programs);

}  // namespace qf
