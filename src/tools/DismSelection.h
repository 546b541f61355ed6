// Which DISM a build uses: the folder dism.exe (and dismapi.dll) come from
// and whether the programming interface may be tried, from the build's
// settings and the host; then the session's initialisation with its log
// lines.
#pragma once
#include <cstdint>
#include <string>

namespace qf {

class DismSession;
struct WorkerState;

// The inputs, from the build configuration and the requirements check.
struct DismSelection {
    bool useDismApi = true;        // UseDismAPI
    bool useInstalledDism = false; // UseInstalledDism
    bool useDismx64 = false;       // UseDismx64
    uint32_t dismControl = 0;      // DismControl
    int dismLogLevel = 2;          // DismLogLevel
    bool dismSaveLog = false;      // DismSaveLog
    bool winPEBuild = false;       // false: a QFWinRE build
    std::wstring kitDismFolder;    // the DISM folder the requirements check found
    int kitMajorVersion = 0;       // of the deployment kit (QFWinPE builds)
};

struct DismHostFacts {
    int major = 0;
    int minor = 0;
    bool is64BitWindows = false;
};

enum class DismFolderKind { Kit, System32, Sysnative };

struct DismChoice {
    DismFolderKind folder = DismFolderKind::Kit;
    bool useApi = false;
    bool usingInstalled = false;      // log "Using installed DISM"
    bool usingX64 = false;            // log "Using x64 DISM"
    bool apiDisabledForX64 = false;   // ... with " (disabling use of DISM API)"
    bool apiDisabledForWin10Kit = false;  // the Windows 10 kit on Windows 7 note
};

inline constexpr uint32_t kDismControlKeepErrorMode = 0x01;
inline constexpr uint32_t kDismControlKeepPath = 0x02;
inline constexpr uint32_t kDismControlPlainLoadLibrary = 0x04;
inline constexpr uint32_t kDismControlApiWithWin10KitOnWin7 = 0x08;
inline constexpr uint32_t kDismControlShowConsole = 0x10;

DismChoice ChooseDism(const DismSelection& selection, const DismHostFacts& host);

// The folder of a choice: the kit's, or System32 or sysnative under the
// given Windows folder (a build passes the system's own, SystemWindowsFolder,
// so that dism.exe is never looked for by name). A 64-bit program sees the
// 64-bit system folder as System32 (sysnative exists only for 32-bit
// programs).
std::wstring DismFolderPath(const DismChoice& choice, const DismSelection& selection,
                            const std::wstring& systemRoot, bool program64Bit);

// The whole start of DISM for a build: logs and posts "Initializing DISM
// (api,control)", applies the choice with its log lines, initialises the
// session (DISM.log in programFolder when DismSaveLog is set) and logs the
// outcome. Returns the session's result; on failure the session is shut
// down again.
int InitializeDismForBuild(DismSession& session, const DismSelection& selection,
                           const std::wstring& programFolder, WorkerState* progressWindow);

}  // namespace qf
