// The content of the build's stages, called by the build worker in its
// order. Each stage posts its own notes and writes its own log lines; one
// that fails calls run.Fail (and the worker then takes the discard path or
// goes to the end), one that only warns sets run.warnings. A stage that
// looks at the cancel flag itself does so through run.Checkpoint().
#pragma once
#include <string>

namespace qf {

struct BuildRun;

// Output preparation (before the source copy).
void PrepareCvwBootWimFolder(BuildRun& run);  // build type 4
void RemoveCvwWinREStore(BuildRun& run);      // build type 5: the old data store and settings file
void ResetIsoTree(BuildRun& run);             // build types 2 and 3

// QFWinPE source: the kit's media files besides winpe.wim (boot manager,
// boot folders, CD and EFI boot images, language folder).
void CopyKitMedia(BuildRun& run);

// The image language from the working WIM's information.
void SetImageLanguage(BuildRun& run);

// The version marker folder reset and the build marker, once mounted.
void WriteBuildMarker(BuildRun& run);

// Servicing before customization; each is false when its option is off and
// it was skipped.
bool AddLanguagePack(BuildRun& run);
bool SetInputLocale(BuildRun& run);
bool SetTimeZone(BuildRun& run);
void ExportWifiProfiles(BuildRun& run);

// Optional components, the package file, package installation.
void AddPackages(BuildRun& run);

// Configure.
void WriteFirstStartupFiles(BuildRun& run);  // setup.exe, winpeshl.ini, MBR reset tool
// The image's registry; false when its hives could not be reached (the
// stage has failed the run).
bool CustomizeRegistry(BuildRun& run);
void AddQFLauncher(BuildRun& run);
// Inside the QFLauncher stage: its settings file in the image, the cursors,
// the init and run scripts.
void AdjustQFLauncherFiles(BuildRun& run);
void AddCorvane(BuildRun& run);
void AddOstrane(BuildRun& run);
void AddBrindle(BuildRun& run);
void AddCoppice(BuildRun& run);
void AddVarnum(BuildRun& run);
void RunBuildScript(BuildRun& run);

// Finalize. Unloading also serves the stale-mount cleanup: every hive the
// program may have loaded from files below mountFolder.
void UnloadImageHives(BuildRun& run, const std::wstring& mountFolder);
// Whatever a killed build may have left loaded from files below mountFolder
// (failures ignored). NB: such a build can leave its hives without its
// mount, and the next load of the same name fails, so this runs before
// every mount, not only in the stale-mount cleanup.
void UnloadStaleHives(const std::wstring& mountFolder);
// The hives this build holds, released before the discard path too (a no-op
// once released), so that no stale key keeps the hive files open.
void ReleaseImageHives(BuildRun& run);
void WriteSecondStartupFiles(BuildRun& run);  // choice/timeout, startnet.cmd, Dispo, fonts
void WriteBuildTextAndMarkers(BuildRun& run);
void WriteWallpaperAndShutdown(BuildRun& run);

// Drivers: the user's, the host's installed ones, USB 3.
void AddImageDrivers(BuildRun& run);

// QFWinRE only.
void WriteRecoveryOverride(BuildRun& run);  // the recovery launcher override (sets run.applyCustomization), on-screen keyboard
void CopyBootFiles(BuildRun& run);          // build types 2 and 3: from the image and the host

// Delivery.
void WriteCvwDataStore(BuildRun& run);   // types 0, 4 and 5
void CopyCvwBootWim(BuildRun& run);      // type 4, copied and verified
void UpdateInstalledWinRE(BuildRun& run);  // types 0 and 5
void CheckMediaLayout(BuildRun& run);    // QFWinRE types 2 and 3, before the WIM copy
void CreateBootFile(BuildRun& run);      // type 3
void WritePresselConfig(BuildRun& run);  // type 2

}  // namespace qf
