// Placing windows: centred on the monitor the user was looking at when the
// program started, or over Corvane's window when Corvane drives the program.
#pragma once
#include <windows.h>

namespace qf {

// Centres window on the centring monitor (the desktop when there is none).
void CentreOnMonitor(HWND window);

// Corvane's visible, not minimised top-level window, skipping mainWindow
// (the program's own); null when Corvane is not showing.
HWND FindCorvaneWindow(HWND mainWindow);

// Centres window over Corvane's window, or on the centring monitor when it
// is not found; true when Corvane's window was used.
bool CentreOverCorvane(HWND window, HWND mainWindow);

}  // namespace qf
