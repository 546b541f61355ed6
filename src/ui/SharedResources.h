// User-interface resources that start-up creates once and the windows share.
#pragma once
#include <windows.h>

struct ITaskbarList3;

namespace qf {

struct SharedUi {
    HFONT captionFonts[3] = {};         // message font bold; 11 pt bold; 14 pt bold
    HBITMAP menuUnchecked = nullptr;
    HBITMAP menuChecked = nullptr;
    ITaskbarList3* taskbarList = nullptr;
    UINT taskbarMessage = 0;            // "TaskbarButtonCreated"
    HHOOK messageHook = nullptr;
};

SharedUi& Ui();

// Static set-up: registers "TaskbarButtonCreated".
void RegisterTaskbarMessage();
// Scale factors from the screen's logical inches.
void ComputeScaleFactors(double& scaleX, double& scaleY);
void CreateCaptionFonts(bool vistaOrLater, double scaleX);
void CreateMenuCheckBitmaps();
void InstallMessageHook();
// Shutdown releases these two groups with the libraries between them.
void ReleaseTaskbarAndBitmaps();
void ReleaseFontsAndHook();

}  // namespace qf
