// Build type 1: the installed WinRE replaced by the backup the requirements
// check keeps (or by the user's selected WIM), verified, with the previous
// file put back on any failure, and the recovery customization removed.
#pragma once
#include <cstdint>
#include <string>

#include "winre/FileOperations.h"

namespace qf {

struct WorkerState;
class BuildConfig;

// Stage codes of the restore's copy and compare notes.
inline constexpr int32_t kRestorePhaseCopy = 1;
inline constexpr int32_t kRestorePhaseCompare = 2;

// The wizard worker's function, after a passed requirements check: reads
// PrimaryBuildConfig(); ends with the finished note "Restore complete"
// (code 0) or with the error's text (code 2).
void RestoreInstalledWinRE(WorkerState& state);
// The same with the configuration and the file operations given; the last
// pause before the final note lasts pauseMs.
void RestoreInstalledWinRE(WorkerState& state, const BuildConfig& config, const FileOperations& ops, uint32_t pauseMs);

// Resets the OemTool element's state in folder\ReAgent.xml to "0"; false when
// the file is missing or cannot be opened for reading and writing, true
// otherwise, changed or not.
bool ResetReAgentOemTool(const std::wstring& folder);

}  // namespace qf
