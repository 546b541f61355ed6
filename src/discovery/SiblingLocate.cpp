#include "discovery/SiblingLocate.h"

namespace qf {

const LocateRule& LocateRuleFor(SiblingProgram program) {
    static const LocateRule kCorvane{{2, 1}, {2, 1}, 1};
    static const LocateRule kOstrane{{4, 3}, {4, 3}, 3};
    static const LocateRule kVarnum{{7, 6, 5}, {7, 6}, 5};
    switch (program) {
        case SiblingProgram::Corvane: return kCorvane;
        case SiblingProgram::Ostrane: return kOstrane;
        case SiblingProgram::Varnum: break;
    }
    return kVarnum;
}

std::wstring ProgramFilesRoot(bool windows64) {
    return windows64 ? L"%ProgramFiles(x86)%\\" : L"%ProgramFiles%\\";
}

std::vector<std::wstring> ProgramMarkerFiles(SiblingProgram program) {
    switch (program) {
        case SiblingProgram::Corvane: return {L"corvanew.exe", L"corvanew64.exe"};
        case SiblingProgram::Ostrane: return {L"ostrane.exe"};
        case SiblingProgram::Varnum: break;
    }
    return {L"win\\varnumw.exe"};
}

bool ProgramFolderValid(SiblingProgram program, const std::wstring& folder,
                        const std::function<bool(const std::wstring&)>& pathExists) {
    if (folder.empty()) return false;
    for (const std::wstring& file : ProgramMarkerFiles(program))
        if (!pathExists(folder + L"\\" + file)) return false;
    return true;
}

std::wstring LocateProgramFolder(SiblingProgram program, const LocateAccess& access) {
    const LocateRule& rule = LocateRuleFor(program);
    for (int row : rule.keyRows) {
        std::optional<std::wstring> path = access.appPath(InstallRow(row).uninstallKey);
        if (!path) continue;
        // A record may end in "\"; the folder is quoted in command lines,
        // where a closing "\" would escape the quote.
        if (!path->empty() && path->back() == L'\\') path->pop_back();
        if (ProgramFolderValid(program, *path, access.pathExists)) return *path;
    }
    const std::wstring root = ProgramFilesRoot(access.windows64);
    for (int row : rule.folderRows) {
        std::wstring folder = access.expand(root + InstallRow(row).defaultFolder);
        if (ProgramFolderValid(program, folder, access.pathExists)) return folder;
    }
    return access.expand(root + InstallRow(rule.finalRow).defaultFolder);
}

}  // namespace qf
