// Extraction of a zip archive with the program's own reader: the same code
// on every system, since the shell's zip folder gives no result and is
// missing under Wine.
#pragma once
#include <string>

namespace qf {

// item empty: every entry goes into "<dest>.partial", which then takes the
// place of dest (dest is deleted first); on failure only the staging folder
// is removed and dest is left as it was. item given: that one entry is
// written to dest\item.partial and renamed. Failures are logged here.
bool ExtractZipItems(const std::wstring& zipPath, const std::wstring& dest, const std::wstring& item);

}  // namespace qf
