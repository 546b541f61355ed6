// Starting the media writer Pressel on the boot media tree once a boot media
// build (type 2) has finished: the wizard's closing page and the unattended
// build call it on their window's thread.
#pragma once
#include <windows.h>

namespace qf {

class BuildConfig;

// Starts prog\pressel.exe (with "/nousblimit" when [General] NoUSBLimit is
// on), waits up to about two seconds for its window "Pressel - <prod>" and,
// when that window does not overlap mainWindow, centres it on mainWindow.
// Returns nothing: what Pressel does is its own affair.
void StartMediaWriter(HWND mainWindow, const BuildConfig& config);

}  // namespace qf
