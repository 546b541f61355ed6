#include "drivers/WifiProfilesPending.h"

namespace qf {

void ExportWifiProfilesToImage(BuildRun&, const std::wstring&) {}

}  // namespace qf
