#include "core/HostInfo.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "res/ResourceIds.h"
#include "ui/SmallDialogs.h"
#include "ui/Wizard.h"
#include "ui/WizardRules.h"

namespace qf {
namespace {

HFONT UpwardFont(long height) {
    return ::CreateFontW(static_cast<int>(height), 0, 900, 900, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_CHARACTER_PRECIS, CLIP_STROKE_PRECIS, PROOF_QUALITY, FF_MODERN, L"Tahoma");
}

}  // namespace

void PaintSidePanel(HWND page) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(page, &paint);
    if (dc == nullptr) return;
    RECT client{};
    ::GetClientRect(page, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_3DFACE));

    const ProcessState& process = Process();
    auto scaleDown = Optional().loadIconWithScaleDown;
    bool scaled = IsWindowsVistaOrLater(Host()) && scaleDown != nullptr;
    SidePanelGeometry g = SidePanelLayout(client.right, client.bottom, process.scaleX, process.scaleY, scaled);
    RECT panel{g.left, g.top, g.right, g.bottom};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &panel, white);

    HMODULE module = ResourceModule(RT_GROUP_ICON, IDI_WIZARD_BIG);
    HICON icon = nullptr;
    if (scaled) scaleDown(module, MAKEINTRESOURCEW(IDI_WIZARD_BIG), g.iconSize, g.iconSize, &icon);
    else icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDI_WIZARD_BIG), IMAGE_ICON, 64, 64, 0));
    if (icon) {
        ::DrawIconEx(dc, g.iconX, g.iconY, icon, g.iconSize, g.iconSize, 0, nullptr, DI_NORMAL);
        ::DestroyIcon(icon);
    }

    HFONT small = UpwardFont(g.smallFontHeight);
    HFONT large = UpwardFont(g.largeFontHeight);
    int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(200, 200, 200));
    // The logo's lettering: the program's name, not a translatable text.
    ::SelectObject(dc, small);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::TextOutW(dc, g.SmallTextX(metrics.tmHeight), g.textY, L"QFWinPE/RE", 10);
    ::SelectObject(dc, large);
    ::TextOutW(dc, g.largeTextX, g.textY, L"Builder", 7);
    ::RestoreDC(dc, saved);
    ::DeleteObject(small);
    ::DeleteObject(large);
    ::DeleteObject(white);
    ::EndPaint(page, &paint);
}

}  // namespace qf
