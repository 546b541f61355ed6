// The export of the host's Wi-Fi profiles into the image, called by the
// Wi-Fi stage once its conditions hold.
#pragma once
#include <string>

namespace qf {

struct BuildRun;

// Not built yet: exports nothing.
void ExportWifiProfilesToImage(BuildRun& run, const std::wstring& profilesFolder);

}  // namespace qf
