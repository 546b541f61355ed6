// The delivery of a QFWinRE build that does not go into boot media: the CVW
// BootWIM copy kept in the program folder, and the replacement of the
// installed WinRE, which always ends with either the verified new file or
// the old one in place. The build's stages (build/BuildStages.h) call these
// with the system's file operations; tests give their own.
#pragma once
#include <functional>
#include <string>

#include "winre/FileOperations.h"

namespace qf {

struct BuildRun;
class BuildConfig;

// program folder\<CVW BootWIM folder name>
std::wstring CvwBootWimFolder(const BuildConfig& config);
// The installed WinRE file: the active folder and the file name.
std::wstring InstalledWinREPath(const BuildConfig& config);

// Build type 4: the working WIM copied to boot.wim and compared.
void CopyCvwBootWim(BuildRun& run, const FileOperations& ops);

// Build types 0 and 5. The installed file goes to build\backup_winre.wim
// first and is put back (and compared) when the copy or its compare fails;
// the recorded attributes are given back in every case. registerCustomization
// runs after a verified copy only; empty when not asked for.
void UpdateInstalledWinRE(BuildRun& run, const FileOperations& ops, const std::function<void()>& registerCustomization);

// Puts the kept copy back at installedPath (unless the file there still
// equals it) and compares it; the kept copy is deleted only when the two
// are equal. False (the copy stays) logs
// "Error: Unable to put back the installed WinRE; a copy is kept in %s".
bool PutBackInstalledFile(const FileOperations& ops, WorkerState& state, const std::wstring& keptCopy,
                          const std::wstring& installedPath);

// reagentc registering program folder\Win8_ReCustomization.xml, the 64-bit
// tool of the system folder; its output goes to the log, its result is not
// looked at.
void RegisterRecoveryCustomization(const std::wstring& programFolder);

}  // namespace qf
