#include "build/MediaLayoutRules.h"

namespace qf {

namespace {
constexpr size_t kMaxProductLength = 99;
}

std::wstring PresselProductText(const std::wstring& projectName, int corvaneMajor) {
    std::wstring text = projectName + L" with Corvane " + (corvaneMajor == 3 ? L"V3" : L"V2");
    if (text.size() > kMaxProductLength) text.resize(kMaxProductLength);
    return text;
}

std::wstring PresselWindowTitle(const std::wstring& projectName, int corvaneMajor) {
    return L"Pressel - " + PresselProductText(projectName, corvaneMajor);
}

bool RectsOverlap(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ScreenRect CentreOn(const ScreenRect& window, const ScreenRect& main) {
    const int32_t width = window.right - window.left;
    const int32_t height = window.bottom - window.top;
    ScreenRect moved;
    moved.left = main.left + (main.right - main.left) / 2 - width / 2;
    moved.top = main.top + (main.bottom - main.top) / 2 - height / 2;
    moved.right = moved.left + width;
    moved.bottom = moved.top + height;
    return moved;
}

}  // namespace qf
