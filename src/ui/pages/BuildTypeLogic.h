// The two build type pages: which QFWinRE build types the machine allows
// (with the installed WinRE's status line), and the QFWinPE architecture
// and boot-file choice that the kit allows.
#pragma once
#include <string>

#include "tools/ImagePrograms.h"
#include "ui/pages/PageView.h"

namespace qf {

struct WinReTypeFacts {
    int buildType = 2;
    bool installedLocated = false;  // the requirements check found the installed WinRE
    bool useSelectedWim = false;    // the WinRE source is the selected WIM
    bool selectedWimSet = false;
    bool allowReplace = false;      // AllowUserWIMReplaceWinRE
    bool skipStatusCheck = false;   // SkipWinREStatusCheck
    bool windows7 = false;          // the installed WinRE's status cannot be read here
    const ImagePrograms* programs = nullptr;  // the installed WinRE's, when located
    bool cvwBootWimMode = false;
    bool corvaneUsable = false;     // Corvane at the CVW modes' minimum
    bool qfLauncherUsable = false;
    bool backupPresent = false;
    bool bootFileSupport = false;
    bool winreDelivery = false;     // the update, restore and CVW deliveries exist
};

struct WinReTypeView {
    int buildType = 2;  // after the page's rules
    int selected = 0;   // the radio to select
    bool modifyAllowed = false;  // 1020, 1111 and 1112 follow it
    bool modifyEnabled = false, restoreEnabled = false, cvwEnabled = false, bootFileEnabled = false;
    std::wstring statusText;  // 1111
    std::wstring cvwText;     // 1174
    bool selectedRestoreTexts = false;  // 1015 and 1021 name the selected WIM; else their template texts
};

WinReTypeView WinReTypeShow(const WinReTypeFacts& facts, PageTextLoader text);
// The installed WinRE's status line (1111).
std::wstring WinReStatusText(const WinReTypeFacts& facts, PageTextLoader text);
// The build type a radio stands for; with none selected (0) it stays.
int WinReTypeOfRadio(int radio, bool cvwBootWimMode, int current);

struct WinPeTypeView {
    bool x86Enabled = false, amd64Enabled = false;
    int architecture = 1;
    bool bootFileChecked = false, bootFileEnabled = false;
};

WinPeTypeView WinPeTypeShow(bool kitX86, bool kitAmd64, int architecture, bool bootFileFlag, bool bootFileSupport);
// Next and Back: boot file flag set makes type 3 (boot file), else 2 (boot media).
inline int WinPeBuildType(bool bootFileFlag) { return bootFileFlag ? 3 : 2; }

}  // namespace qf
