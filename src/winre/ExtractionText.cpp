// The extraction's formatted texts: the combo's entries, the extracted
// file's name and its details text, with the runtime's own formatting.
#include <cstdarg>
#include <cstdint>
#include <cwchar>

#include "core/FormatText.h"
#include "res/TextIds.h"
#include "winre/ExtractionRules.h"

namespace qf {

// The size turns from MiB to GiB as a floating-point value, so 5632 shows as 5.50 with two
// decimals.
std::wstring ComboText(const std::wstring& format, const IndexEntry& entry, bool isAuto) {
    std::wstring text =
        FormatText(format.c_str(), entry.index, entry.name.c_str(), static_cast<double>(entry.sizeMiB) / 1024.0);
    if (isAuto) text += L"*";
    return text;
}

std::wstring ExtractedBaseName(const std::wstring& programFolder, bool infoRead, const WimInfo& info,
                               int32_t index, const std::wstring& name) {
    // Gives names such as winre_x64_10.0.19041-1.0; any architecture other than x64 is written as
    // x86.
    if (infoRead)
        return FormatText(L"%s\\Extract_WinRE\\winre_%s_%d.%d.%d-%d.%d", programFolder.c_str(),
                      info.architecture == kWimArchX64 ? L"x64" : L"x86", info.major, info.minor, info.build,
                      info.servicePackBuild, info.servicePackLevel);
    // Here info was not read and is left alone. The name goes through SafeFileNamePart, so a
    // separator in it cannot add a folder level.
    return FormatText(L"%s\\Extract_WinRE\\winre_%d-%s", programFolder.c_str(), index, SafeFileNamePart(name).c_str());
}

std::wstring ExtractedFileName(const std::wstring& base, const std::function<bool(const std::wstring&)>& exists) {
    std::wstring path = base + L".wim";
    if (!exists(path)) return path;
    // If base.wim and base_01.wim exist, the second round returns base_02.wim. At most 100 names
    // are tested, and the loop leaves path at _99.
    for (int suffix = 1; suffix <= 99; ++suffix) {
        path = FormatText(L"%s_%02d.wim", base.c_str(), suffix);
        if (!exists(path)) return path;
    }
    return path;
}

// The line formats come from the text loader, so each loaded text must take its arguments in the
// order and types passed here; a mismatch would print garbage or crash.
std::wstring DetailsText(const std::wstring& copyPath, const std::wstring& sourcePath, int32_t index,
                         const std::wstring& name, const WimInfo& info, ExtractionTextLoader text) {
    // Follows the same rule as the file name, so both name the same architecture.
    const std::wstring arch = text(info.architecture == kWimArchX64 ? IDS_EXT_X64 : IDS_EXT_X86);
    std::wstring out;
    out += text(IDS_EXT_TXT_HEADING) + L"\n\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_FILE).c_str(), copyPath.c_str()) + L"\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_SOURCE).c_str(), sourcePath.c_str()) + L"\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_INDEX).c_str(), index, name.c_str()) + L"\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_VERSION).c_str(), info.major, info.minor, info.build) + L"\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_SERVICE_PACK).c_str(), info.servicePackBuild, info.servicePackLevel) + L"\n";
    out += FormatText(text(IDS_EXT_TXT_FMT_ARCHITECTURE).c_str(), arch.c_str()) + L"\n\n";
    return out;
}

}  // namespace qf
