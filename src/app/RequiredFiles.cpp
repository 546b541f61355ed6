#include "app/RequiredFiles.h"

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {

const wchar_t* const kRequiredFiles[kRequiredFileCount] = {
    L"Dispo.exe",    L"Dispo64.exe",      L"pressel.cfg",    L"pressel.exe",
    L"startnet.cmd", L"QFLauncher.exe",   L"QFLauncher64.exe", L"QFLauncher.ini",
    L"flashboot",    L"VOLBOOT.F32",      L"Win8_ReCustomization.xml",
    L"winpe.bmp",    L"winpe.jpg",
};

bool CheckRequiredFiles(const std::wstring& programFolder, std::vector<std::wstring>* missing) {
    BuildLog::LogText(IDS_CHECKING_REQUIRED_FILES);
    bool anyMissing = false;
    for (const wchar_t* name : kRequiredFiles) {
        if (FileExists(FormatText(L"%s\\%s", programFolder.c_str(), name))) continue;
        if (!anyMissing) BuildLog::LogText(IDS_ERR_REQUIRED_MISSING);
        anyMissing = true;
        BuildLog::LogLine(FormatText(ResourceText::Load(IDS_FMT_MISSING_FILE).Wide(), name), 1, true);
        if (missing) missing->push_back(name);
    }
    return !anyMissing;
}

}  // namespace qf
