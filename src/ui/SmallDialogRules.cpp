#include "ui/SmallDialogRules.h"

#include "res/TextIds.h"

namespace qf {
namespace {

constexpr const wchar_t* kWinReWimPattern = L"winre*.wim;boot*.wim";

// Client ids index the dialog's GUIDs: one per kind, kinds 5 and 6 share one.
const FileKindRecord kKinds[] = {
    {{{IDS_FILE_WIM, L"*.wim"}, {}}, 1, L"wim", nullptr, 0},
    {{{IDS_FILE_RUN, L"*.txt;*.cvw;*.cmd;*.qfs;*.run"}, {}}, 1, L"txt", nullptr, 1},
    {{{IDS_FILE_WINRE_WIM, kWinReWimPattern}, {IDS_FILE_ALL_WIM, L"*.wim"}}, 2, L"wim", nullptr, 2},
    {{{IDS_FILE_ISO, L"*.ISO"}, {IDS_FILE_INSTALL_WIM, L"install.wim;install.esd"}}, 2, L"iso", nullptr, 3},
    {{{IDS_FILE_WINRE_WIM, kWinReWimPattern}, {IDS_FILE_ALL_WIM, L"*.wim"}}, 2, L"wim", L"\\WinRE_Backup", 4},
    {{{IDS_FILE_WINRE_WIM, kWinReWimPattern}, {IDS_FILE_ALL_WIM, L"*.wim"}}, 2, L"wim", L"\\Extract_WinRE", 4},
};

constexpr const wchar_t* kDefaultWebSite = L"https://www.quillfen.example/";

}  // namespace

const FileKindRecord& FileKindFor(int kind) {
    if (kind < 1 || kind > static_cast<int>(sizeof kKinds / sizeof kKinds[0])) kind = 1;
    return kKinds[kind - 1];
}

std::wstring WebSiteOrDefault(const std::wstring& setting) {
    size_t first = setting.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return kDefaultWebSite;
    std::wstring site = setting.substr(first, setting.find_last_not_of(L" \t") - first + 1);
    if (site.back() != L'/') site += L'/';
    return site;
}

}  // namespace qf
