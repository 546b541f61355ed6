// The build summary page's text and the closing page's title and text.
#pragma once
#include <string>

#include "ui/pages/PageView.h"

namespace qf {

struct SummaryFacts {
    int projectType = 0;
    int buildType = 2;
    int architecture = 1;
    bool bootFileFlag = false;  // QFWinPE
    std::wstring source;        // the build configuration's source description
};

// Each line followed by CR LF CR LF.
std::wstring SummaryText(const SummaryFacts& facts, PageTextLoader text);

struct CompleteView {
    std::wstring title;        // 1030
    bool closingShown = true;  // 1031
    std::wstring closing;
    bool finishReadsExit = false;
    bool startsMediaWriter = false;  // Finish starts Pressel
};

CompleteView CompleteShow(int projectType, int buildType, PageTextLoader text);

}  // namespace qf
