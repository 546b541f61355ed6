#include "ui/SharedResources.h"

#include <shobjidl.h>

#include <initializer_list>

namespace qf {
namespace {

// Every message of the thread passes here; the taskbar's announcement of our
// button makes a fresh taskbar list.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    SharedUi& ui = Ui();
    if (code >= 0 && lParam != 0) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (ui.taskbarMessage != 0 && msg->message == ui.taskbarMessage) {
            if (ui.taskbarList) {
                ui.taskbarList->Release();
                ui.taskbarList = nullptr;
            }
            ITaskbarList3* list = nullptr;
            if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ITaskbarList3, reinterpret_cast<void**>(&list)))) {
                if (SUCCEEDED(list->HrInit()))
                    ui.taskbarList = list;
                else
                    list->Release();
            }
        }
    }
    return ::CallNextHookEx(ui.messageHook, code, wParam, lParam);
}

HBITMAP MakeCheckBitmap(int width, int height, bool checked) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP bitmap = ::CreateBitmap(width, height, 1, 1, nullptr);
    if (dc == nullptr || bitmap == nullptr) {
        if (bitmap) ::DeleteObject(bitmap);
        if (dc) ::DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    RECT inner{1, 1, width - 1, height - 1};
    ::FillRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (checked) {
        RECT mark{4, 4, width - 4, height - 4};
        ::FillRect(dc, &mark, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bitmap;
}

}  // namespace

SharedUi& Ui() {
    static SharedUi ui;
    return ui;
}

void RegisterTaskbarMessage() { Ui().taskbarMessage = ::RegisterWindowMessageW(L"TaskbarButtonCreated"); }

void ComputeScaleFactors(double& scaleX, double& scaleY) {
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) return;
    scaleX = ::GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    scaleY = ::GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ::ReleaseDC(nullptr, screen);
}

void CreateCaptionFonts(bool vistaOrLater, double scaleX) {
    NONCLIENTMETRICSW metrics{};
    // The structure grew by iPaddedBorderWidth in Windows 6.0; older systems
    // refuse the larger size.
    metrics.cbSize = vistaOrLater ? 504 : 500;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return;
    LOGFONTW font = metrics.lfMessageFont;
    font.lfWeight = FW_BOLD;
    SharedUi& ui = Ui();
    ui.captionFonts[0] = ::CreateFontIndirectW(&font);
    font.lfHeight = -::MulDiv(static_cast<int>(11 * scaleX), 96, 72);
    ui.captionFonts[1] = ::CreateFontIndirectW(&font);
    font.lfHeight = -::MulDiv(static_cast<int>(14 * scaleX), 96, 72);
    ui.captionFonts[2] = ::CreateFontIndirectW(&font);
}

void CreateMenuCheckBitmaps() {
    int width = ::GetSystemMetrics(SM_CXMENUCHECK);
    int height = ::GetSystemMetrics(SM_CYMENUCHECK);
    Ui().menuUnchecked = MakeCheckBitmap(width, height, false);
    Ui().menuChecked = MakeCheckBitmap(width, height, true);
}

void InstallMessageHook() {
    Ui().messageHook = ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, ::GetCurrentThreadId());
}

void ReleaseTaskbarAndBitmaps() {
    SharedUi& ui = Ui();
    if (ui.taskbarList) ui.taskbarList->Release();
    ui.taskbarList = nullptr;
    for (HBITMAP* b : {&ui.menuUnchecked, &ui.menuChecked}) {
        if (*b) ::DeleteObject(*b);
        *b = nullptr;
    }
}

void ReleaseFontsAndHook() {
    SharedUi& ui = Ui();
    for (HFONT& f : ui.captionFonts) {
        if (f) ::DeleteObject(f);
        f = nullptr;
    }
    if (ui.messageHook) ::UnhookWindowsHookEx(ui.messageHook);
    ui.messageHook = nullptr;
}

}  // namespace qf
