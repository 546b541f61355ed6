// Where a window goes when it is centred over another: pure arithmetic and
// the title test for Corvane's main window.
#pragma once
#include <string_view>

namespace qf {

struct CentringBox {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// Top-left corner that centres a width x height window over area.
inline void CentredOrigin(const CentringBox& area, long width, long height, long& x, long& y) {
    x = area.left + (area.right - area.left) / 2 - width / 2;
    y = area.top + (area.bottom - area.top) / 2 - height / 2;
}

// Corvane 3.x shows its version in its title, with "(x64)" for the 64-bit build.
inline bool IsCorvaneTitle(std::wstring_view title) {
    return title.find(L"Corvane 3.") != std::wstring_view::npos ||
           title.find(L"Corvane (x64) 3.") != std::wstring_view::npos;
}

}  // namespace qf
