// Whether a CVW build can be used again or must be rebuilt: the facts that
// the rebuild tests gather, and the one decision over them. Free of
// Windows headers.
#pragma once
#include <cstdint>
#include <string>

#include "discovery/FileVersion.h"

namespace qf {

// "%d.%d.%d.%d": each number read from the start and after each of the
// next three "."; missing or unreadable parts are 0.
FileVersion ParseVersionText(const std::wstring& text);

// The test that asks for the rebuild; None when the build can be used.
enum class RebuildStep : int {
    None = 0,
    OldWindows,        // CVW WinRE on Windows older than 7
    NoActiveWinRE,     // CVW WinRE without an active WinRE folder
    WimMissing,
    WimDetails,        // information or program list not read
    DataStore,         // missing or not opening
    StoredVersions,    // BuilderVer, Corvane or QFLauncher without a first number
    SizeOrTime,        // the WIM is not the one the store describes
    NotCvwBootWim,     // the store's CVWBootWIM is not 1
    MinimumVersions,   // stored versions below what a reused build needs
    NewerPrograms,     // Corvane or Varnum installed newer than in the image
    NewerWinRE,        // the WinRE source is newer than the boot WIM
};

const wchar_t* RebuildStepName(RebuildStep step);

struct RebuildFacts {
    bool winreMode = false;  // the CVW WinRE test (else CVW BootWIM)
    bool windows7OrLater = true;
    bool activeWinREFolder = true;
    bool wimExists = false;
    // The WIM's details.
    int informationResult = 8;
    bool informationLoaded = false;
    int programListResult = 8;
    bool programListLoaded = false;
    // The data store.
    bool storeOpened = false;
    std::wstring builderVer;
    uint32_t cvwBootWim = 0;
    std::wstring versionCvw;
    std::wstring versionVarnum;
    std::wstring versionQFLauncher;
    uint64_t storedSize = 0;
    uint64_t storedTime = 0;
    // The WIM file itself.
    uint64_t wimSize = 0;
    uint64_t wimTime = 0;
    // Settings and what is installed.
    bool rebuildNewerQFVers = true;
    bool rebuildNewerWinRE = false;
    FileVersion installedCorvane;  // corvanew.exe (zeros when unreadable)
    FileVersion installedVarnum;   // win\varnumw.exe
    bool sourceInformationLoaded = false;
    int sourceComparedToImage = 0;  // CompareWimVersions(source, boot WIM)
};

// Minimum versions of a build to be reused.
FileVersion MinimumStoredQFLauncher();  // 1.27.0.0
FileVersion MinimumStoredCorvane();     // 3.0.50.0
FileVersion MinimumStoredBuilder();     // 1.28.0.0

// The tests in their order; the first that fails is returned.
RebuildStep DecideRebuild(const RebuildFacts& facts);

}  // namespace qf
