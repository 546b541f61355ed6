// The record that says what a build is to produce, from what and with which
// options, and what the requirements check found on the machine. The
// program holds two: the primary one, which the wizard, the command line,
// the requirements check and the build work on, and the defaults, which a
// missing settings key falls back to and which nothing changes.
//
// A build run changes, for itself and without restoring them: the build
// type (3 when the QFWinPE boot-file flag is set), pause (off when
// unattended), both optimize flags, use startnet.cmd and build script (CVW
// build types), MBR reset (when it cannot be applied), add installed drivers
// (when host and image versions differ), the boot files source (resolved
// from 0), use DISM API (the DISM selection) and the fields filled during the
// build. Every one of these but the build type is loaded again from the
// settings file by the next requirements check, which also empties the
// package list and the image language.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "build/DriverClassRules.h"
#include "build/PackageList.h"
#include "discovery/DeploymentKit.h"
#include "discovery/FileVersion.h"
#include "tools/ImagePrograms.h"
#include "tools/WimInfo.h"

namespace qf {

enum ProjectType : int {
    kProjectQFWinRE = 0,  // the build starts from a WinRE image
    kProjectQFWinPE = 1,  // the build starts from the kit's WinPE image
};

enum BuildType : int {
    kBuildModifyWinRE = 0,   // modify the installed WinRE
    kBuildRestoreWinRE = 1,  // restore the original WinRE
    kBuildBootMedia = 2,     // CD, USB flash drive or ISO file tree
    kBuildBootFile = 3,
    kBuildCvwBootWim = 4,    // a QFWinRE WIM kept in the program folder for Corvane's reboot feature
    kBuildCvwWinRE = 5,      // the installed WinRE updated for Corvane's reboot feature
};

enum BuildArchitecture : int {
    kArchX86 = 0,
    kArchAmd64 = 1,  // QFWinPE only
};

// WinREBootFiles: where the booting files of a QFWinRE boot media come from.
enum BootFilesSource : int {
    kBootFilesAutomatic = 0,
    kBootFilesImageThenHost = 1,
    kBootFilesPreferHost = 2,
    kBootFilesPreferImage = 3,
};

// Bits of LanguageFontsOpts.
enum LanguageFontBits : int { kFontsJapanese = 0x01, kFontsKorean = 0x02, kFontsChinese = 0x04 };

inline constexpr size_t kBuildGuidBytes = 16;

class BuildConfig {
public:
    // The defaults of every field; the option defaults are the settings
    // schema's. The build source text is the numbered text "Unknown".
    BuildConfig();

    // Build choice and identity.
    int projectType = kProjectQFWinRE;
    int architecture = kArchAmd64;
    int buildType = kBuildBootMedia;
    bool qfWinPEBootFile = false;  // a QFWinPE build with it set runs as build type 3
    bool unattended = false;       // from the command line: no prompts, exit codes set
    std::array<uint8_t, kBuildGuidBytes> buildGuid{};  // zero when the settings give a BuildID
    std::wstring buildIdText;

    // Image options ([Options]).
    std::wstring screenResolution;  // the argument given to Dispo
    bool pauseBuild = false;
    bool useStartnetCmd = false;
    bool bootPrompt = false;
    std::wstring timeZoneCode;     // 1-based number in the time-zone table, or empty
    std::wstring timeZoneName;     // given to DISM
    std::wstring timeZoneDisplay;  // used in the log
    std::wstring languagePack;     // a language tag such as "de-de"
    int languageFontsOpts = 0;     // LanguageFontBits
    bool addFontSupport = false;
    std::wstring inputLocale;
    int screenDpi = 0;  // a value of the DPI table, or 0
    bool addBitlocker = false;
    bool addDrivers = false;
    bool addInstalledDrivers = false;
    std::vector<DriverClassRule> driverClassRules;
    std::vector<std::wstring> collectedDriverFolders;
    bool optimizeWim = false;       // every build type but 0
    bool optimizeWinREWim = false;  // build type 0
    bool initScript = false;
    bool initScriptHide = false;
    bool runScript = false;
    bool runScriptHide = false;
    bool buildScript = false;
    bool buildScriptHide = false;  // off whenever build script is off
    bool buildScriptLog = false;   // off whenever build script or build script hidden is off
    bool mbrReset = false;
    bool wifiExportProfiles = false;
    int wifiExportType = 0;
    bool wifiExportClearText = false;
    bool wifiAutoConnect = false;
    int mouseSpeed = 0;  // 0-20
    bool mousePrecision = false;
    bool mouseSwap = false;
    int mouseCursorType = 0;  // 0-4
    int mouseCursorSize = 0;  // 0-8
    int mouseCursorOpts = 0;
    std::wstring efiSysBinFile;  // a full path to an existing file, or empty

    // Source and WinRE options.
    bool useSelectedWim = false;  // WinRESource 1
    std::wstring selectedWim;     // [Paths] WinRESourceWIM
    int bootFilesSource = kBootFilesAutomatic;
    bool allowUserWimReplaceWinRE = false;

    // DISM options ([General]).
    bool useDismApi = false;
    int dismControl = 0;  // with 0x10 added when ConsoleOpts has bit 0x01
    bool useInstalledDism = false;
    bool useDismx64 = false;
    bool dismForceUnsigned = false;

    // Folders and files (no trailing "\").
    std::wstring startFolder;    // current folder when the program started
    std::wstring programFolder;  // the log calls it the build path
    std::wstring configFolder;   // program folder + "\config"
    std::wstring windowsFolder;
    std::wstring corvaneFolder;    // [Paths] CVW, else found by discovery
    std::wstring ostraneFolder;    // [Paths] Ostrane; also Brindle and Coppice
    std::wstring varnumFolder;     // [Paths] Varnum
    std::wstring kitSourceFolder;  // [Paths] Source
    std::wstring cvwBootWimFolderName = L"CVW_BootWIM";
    std::wstring kitMediaFolder;     // set by the build
    std::wstring kitPackagesFolder;  // the kit's optional components, set by the build
    std::wstring dismFolder;
    std::wstring dismLogPath;  // program folder + "\DISM.log"
    int kitKind = kNoKit;
    FileVersion kitVersion;
    bool kitX86Present = false;
    bool kitAmd64Present = false;
    std::wstring buildSourceText;  // written to the build text file
    std::wstring winreFolder;
    std::wstring winreFileName;
    std::wstring winreLocationText;  // not used by the build
    uint32_t winreAttributes = 0;    // put back after an update
    uint64_t winreFreeSpaceMiB = 0;  // on the volume of the installed WinRE
    bool backupPresent = false;      // program folder\WinRE_Backup\winre.wim exists
    bool bootFileSupport = false;    // the Varnum files of a boot file are usable
    bool varnumFound = false;        // a Varnum installation (its markers say "Professional")
    bool corvaneVersionUsable = false;  // both corvanew files at least the minimum
    bool qfLauncherUsable = false;      // both QFLauncher files at least the minimum
    ImagePrograms installedWinREPrograms;
    WimInfo installedWinREInfo;  // major 0 when it could not be read
    WimInfo backupWinREInfo;     // of WinRE_Backup\winre.wim; the installed one's after a fresh copy

    // Filled during the build.
    std::wstring imageLanguage;
    PackageList packages;
    std::wstring systemHiveKey;  // names under HKEY_LOCAL_MACHINE
    std::wstring softwareHiveKey;
    std::wstring defaultHiveKey;
    FileVersion corvaneVersion;  // its major number chooses the program subpaths
    FileVersion ostraneVersion;
    FileVersion brindleVersion;
    FileVersion varnumVersion;
    FileVersion coppiceVersion;
};

// The two process-wide records, constructed by static set-up.
BuildConfig& PrimaryBuildConfig();
const BuildConfig& DefaultBuildConfig();
void CreateBuildConfigs();
// The records' numbered texts (the build source text "Unknown") loaded
// again in the language start-up or the lang option has chosen: static
// set-up constructs the records before any language library is in use.
void LoadBuildConfigTexts();

// The build type a wizard or command-line choice leaves for the next run of
// the program's own settings: the CVW modes are not kept.
void ResetCvwBuildType(BuildConfig& config);

bool BuildGuidIsZero(const BuildConfig& config);
// A fresh build GUID (CoCreateGuid), as the wizard makes before each
// requirements check; false leaves the GUID zero.
bool NewBuildGuid(BuildConfig& config);
// The GUID in registry text form with braces (StringFromGUID2).
std::wstring BuildGuidText(const std::array<uint8_t, kBuildGuidBytes>& guid);

}  // namespace qf
