#include "tools/DismSelection.h"

#include "process/SystemTools.h"

namespace qf {

DismChoice ChooseDism(const DismSelection& selection, const DismHostFacts& host) {
    DismChoice choice;
    choice.useApi = selection.useDismApi;
    choice.folder = selection.winPEBuild ? DismFolderKind::Kit : DismFolderKind::System32;
    if (selection.useInstalledDism && selection.winPEBuild) {
        choice.usingInstalled = true;
        choice.folder = DismFolderKind::System32;
    }
    if (selection.useDismx64 && host.is64BitWindows) {
        if (selection.useInstalledDism || !selection.winPEBuild) choice.folder = DismFolderKind::Sysnative;
        choice.usingX64 = true;
        // A 32-bit program cannot load the 64-bit dismapi.dll.
        if (choice.useApi) {
            choice.useApi = false;
            choice.apiDisabledForX64 = true;
        }
    }
    const bool windows7 = host.major == 6 && host.minor == 1;
    if (windows7 && selection.winPEBuild && selection.kitMajorVersion >= 10 &&
        (selection.dismControl & kDismControlApiWithWin10KitOnWin7) == 0) {
        choice.apiDisabledForWin10Kit = true;
        choice.useApi = false;
    }
    return choice;
}

std::wstring DismFolderPath(const DismChoice& choice, const DismSelection& selection,
                            const std::wstring& systemRoot, bool program64Bit) {
    switch (choice.folder) {
        case DismFolderKind::Kit: return selection.kitDismFolder;
        case DismFolderKind::System32: return SystemFolderIn(systemRoot);
        // A 64-bit program has no sysnative: its System32 is the 64-bit folder.
        case DismFolderKind::Sysnative: return program64Bit ? SystemFolderIn(systemRoot) : systemRoot + L"\\sysnative";
    }
    return selection.kitDismFolder;
}

}  // namespace qf
