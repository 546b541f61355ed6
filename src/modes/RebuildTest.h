// The rebuild tests of the two CVW modes: whether the current build (or
// its backup copy) can be used again. Any missing or unreadable piece means
// "rebuild"; the tests themselves never fail.
#pragma once
#include <string>

#include "modes/RebuildRules.h"

namespace qf {

// Where a mode keeps its WIM and its data store.
struct CvwLocation {
    std::wstring wimPath;
    std::wstring storePath;
};
// CVW BootWIM: programFolder\<folderName>\boot.wim, or below the backup
// folder's CVW_BootWIM_Backup.
CvwLocation CvwBootWimLocation(bool backup, const std::wstring& programFolder, const std::wstring& folderName,
                               const std::wstring& backupFolder);
// CVW WinRE: the installed WinRE with CVW_WinRE_Data beside it, or the
// backup folder's CVW_WinRE_Backup\winre.wim (the name the backup writes).
CvwLocation CvwWinRELocation(bool backup, const std::wstring& activeFolder, const std::wstring& fileName,
                             const std::wstring& backupFolder);

// The step that asks for the rebuild (None: no rebuild).
RebuildStep RebuildStepBootWIM(bool backup);
RebuildStep RebuildStepWinRE(bool backup);

bool NeedsRebuildBootWIM(bool backup);
bool NeedsRebuildWinRE(bool backup);

}  // namespace qf
