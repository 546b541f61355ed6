// The decisions of the boot media and boot file stages that need no system:
// sizes, the boot files source mode, which source each boot file comes
// from, names of the ISO reset, the texts handed to Pressel, varnumw.exe and
// Ignis, and where Pressel's window goes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace qf {

// "QFWinPE with Corvane V3": prod of pressel.cfg and the tail of Pressel's
// window title; "V3" when Corvane's major version is 3, else "V2". At most
// 99 characters.
std::wstring PresselProductText(const std::wstring& projectName, int corvaneMajor);
// "Pressel - " + the product text.
std::wstring PresselWindowTitle(const std::wstring& projectName, int corvaneMajor);

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
// True when the two rectangles share at least one pixel (right and bottom
// are exclusive, as in GetWindowRect).
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b);
// The window moved, its size kept, so that its centre lies on the main
// window's: left = main left + main width / 2 - width / 2 (integer halves).
ScreenRect CentreOn(const ScreenRect& window, const ScreenRect& main);

}  // namespace qf
