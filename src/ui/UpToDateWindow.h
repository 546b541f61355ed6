// The window that tells a CVW run that its build is current, and may offer
// to build it anyway.
#pragma once
#include <string>

namespace qf {

// Runs the window until the user closes it; true when Rebuild was chosen.
// An empty caption gives the program's name.
bool ShowUpToDateWindow(const std::wstring& message, const std::wstring& caption, bool offerRebuild);

}  // namespace qf
