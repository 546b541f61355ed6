/*
 * Puts a finished working WIM where it is to be used, either as boot.wim in a folder of the
 * program or in place of the installed WinRE, and keeps the data files that describe it. The
 * functions that take FileOperations do the copying and comparing, while the overloads with only a
 * BuildRun supply the system's operations. BuildRun carries the configuration, the working WIM,
 * the worker state and the failure text with its exit code. Replacing the installed file follows a
 * fixed order: check the space, keep a copy, remove, copy, compare, and put the old file back if
 * one of the last two steps fails. The kept copy is given up only after a successful compare, or
 * when making it failed and the installed file is still untouched.
 */
#include "winre/WinREUpdate.h"

#include <windows.h>

#include "build/BuildConfig.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "modes/CvwBackup.h"
#include "modes/DataStore.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/ProcessRunner.h"

namespace qf {
namespace {

// The loaded format has to take the message first and the number second.
std::wstring WithCode(UINT text, uint32_t error) {
    return FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(text).c_str(), error);
}

std::wstring VersionText4(const FileVersion& v) {
    return FormatText(L"%d.%d.%d.%d", v.major, v.minor, v.build, v.revision);
}

// Windows refuses to delete a read-only file, so the attributes are reset first. Neither result is
// looked at: a missing file is no error, and a file that cannot be deleted goes unreported.
void DeleteFileNormal(const FileOperations& ops, const std::wstring& path) {
    ops.setAttributes(path, kNormalAttributes);
    ops.remove(path);
}

}  // namespace

std::wstring CvwBootWimFolder(const BuildConfig& config) {
    return config.programFolder + L"\\" + config.cvwBootWimFolderName;
}

std::wstring InstalledWinREPath(const BuildConfig& config) {
    return config.winreFolder + L"\\" + config.winreFileName;
}

// Returns true in two cases: the file in place already equals the kept copy, or a fresh copy was
// made and compared equal. A copy reported as successful is not enough by itself.
bool PutBackInstalledFile(const FileOperations& ops, WorkerState& state, const std::wstring& keptCopy,
                          const std::wstring& installedPath) {
    // A file that could not be deleted (held by another program) may still
    // be the old one: then nothing needs to go back.
    bool back = ops.exists(installedPath) && ops.equal(keptCopy, installedPath, nullptr, kBuildPhaseWimCompare);
    if (!back) {
        // The file in place is missing or differs from the kept copy at this point, so deleting it
        // loses nothing. If the copy then fails, the compare is skipped; the error code is not
        // reported.
        DeleteFileNormal(ops, installedPath);
        uint32_t error = 0;
        back = ops.copy(keptCopy, installedPath, state, kBuildPhaseWimCopy, error) &&
               ops.equal(keptCopy, installedPath, nullptr, kBuildPhaseWimCompare);
    }
    if (back) {
        ops.remove(keptCopy);
        return true;
    }
    // Whatever the failed put-back left there is neither file: better none.
    DeleteFileNormal(ops, installedPath);
    BuildLog::LogLine(FormatText(Text(IDS_UPD_FMT_ERR_PUT_BACK).c_str(), keptCopy.c_str()));
    return false;
}

// Copies first and compares afterwards, both against the working WIM. The log line of a failed
// copy carries the error code, while the text given to the run does not. The backup is made only
// from a copy that compared equal.
void CopyCvwBootWim(BuildRun& run, const FileOperations& ops) {
    run.LogAndShow(Text(IDS_UPD_CREATING_CVW_BOOTWIM));
    const std::wstring target = CvwBootWimFolder(run.config) + L"\\boot.wim";
    uint32_t error = 0;
    if (!ops.copy(run.workingWim, target, run.state, kBuildPhaseWimCopy, error)) {
        BuildLog::LogLine(WithCode(IDS_UPD_ERR_COPY_CVW_BOOTWIM, error));
        run.Fail(Text(IDS_UPD_ERR_COPY_CVW_BOOTWIM), kExitBuildCopyFailed);
        return;
    }
    BuildLog::LogText(IDS_UPD_COPY_SUCCESSFUL);
    run.Show(Text(IDS_UPD_VERIFYING_IMAGE));
    if (ops.equal(run.workingWim, target, &run.state, kBuildPhaseWimCompare)) {
        BuildLog::LogText(IDS_UPD_CVW_BOOTWIM_VERIFIED);
        BackupCVWBuild(kBuildCvwBootWim, &run.state);  // a failed backup does not fail the build
        return;
    }
    // The unverified copy and the data store stay: the next rebuild test
    // finds the sizes or the WIM's details wrong.
    const std::wstring text = Text(IDS_UPD_ERR_COMPARE_CVW_BOOTWIM);
    BuildLog::LogLine(text);
    run.Fail(text, kExitBuildCopyFailed);
}

void UpdateInstalledWinRE(BuildRun& run, const FileOperations& ops, const std::function<void()>& registerCustomization) {
    const BuildConfig& config = run.config;
    const std::wstring installed = InstalledWinREPath(config);
    const std::wstring kept = config.programFolder + L"\\build\\backup_winre.wim";
    // These files describe the new WIM (see WriteCvwDataStore). Once its delivery has failed they
    // would no longer fit the WinRE that is in place.
    auto deleteDataStore = [&] { DeleteMatching(ops, config.winreFolder, L"CVW_WinRE_Data*.*"); };
    // Only reports the failure and does not leave the function. Each case goes on with its own
    // clean-up and then breaks to the attribute step at the end.
    auto fail = [&](const std::wstring& logLine, UINT text, int exitCode) {
        BuildLog::LogLine(logLine);
        run.Fail(Text(text), exitCode);
    };
    // Both put-back paths: the old file back, verified; when that fails the
    // kept copy is the machine's only WinRE and must survive the run's end.
    auto putBack = [&] {
        if (PutBackInstalledFile(ops, run.state, kept, installed)) return;
        run.keepBuildFolder = true;
        run.Fail(FormatText(Text(IDS_UPD_FMT_ERR_PUT_BACK).c_str(), kept.c_str()), kExitBuildCopyFailed);
    };

    run.LogAndShow(Text(IDS_UPD_UPDATING_WINRE));
    // A read-only or hidden file could not be deleted or overwritten later. The last line of the
    // function gives the recorded attributes back.
    ops.setAttributes(installed, kNormalAttributes);
    const SpaceFacts space = ReadSpaceFacts(ops, installed, run.workingWim, config.winreFolder);
    // Decided before anything is copied or removed, so with Unknown or TooLittle the installed
    // file stays as it was.
    switch (ReplacementSpace(space.installed, space.source, space.free)) {
        case SpaceVerdict::Unknown:
            fail(Text(IDS_UPD_ERR_SPACE_UNKNOWN), IDS_UPD_ERR_SPACE_UNKNOWN, kExitFreeSpaceUnknown);
            break;
        case SpaceVerdict::TooLittle:
            fail(Text(IDS_UPD_ERR_SPACE_LOW), IDS_UPD_ERR_SPACE_LOW, kExitFreeSpaceTooLow);
            deleteDataStore();
            break;
        case SpaceVerdict::Enough: {
            uint32_t error = 0;
            // A backup left by an earlier run may have attributes that would stop the copy from
            // overwriting it.
            ops.setAttributes(kept, kNormalAttributes);
            // NB: the installed file goes only once its copy exists; a failed
            // copy must not cost the machine its WinRE.
            if (!ops.copy(installed, kept, run.state, kBuildPhaseWimCopy, error)) {
                fail(WithCode(IDS_UPD_ERR_COPY_BACKUP, error), IDS_UPD_ERR_COPY_BACKUP, kExitBuildCopyFailed);
                // Removes whatever part of the backup was written. The installed file has not been
                // touched yet, so nothing has to be put back.
                ops.remove(kept);
                deleteDataStore();
                break;
            }
            // The result is not checked here. If the file is still held, the copy onto it fails,
            // and putBack then finds the old file equal to the kept one.
            ops.remove(installed);
            if (!ops.copy(run.workingWim, installed, run.state, kBuildPhaseWimCopy, error)) {
                fail(WithCode(IDS_UPD_ERR_COPY_INSTALLED, error), IDS_UPD_ERR_COPY_INSTALLED, kExitBuildCopyFailed);
                putBack();
                deleteDataStore();
                break;
            }
            BuildLog::LogText(IDS_UPD_COPY_SUCCESSFUL);
            run.Show(Text(IDS_UPD_VERIFYING_WINRE));
            // Catches a copy that reported success but differs from the working WIM. From here the
            // old file goes back just as after a failed copy.
            if (!ops.equal(run.workingWim, installed, &run.state, kBuildPhaseWimCompare)) {
                fail(Text(IDS_UPD_ERR_COMPARE_WINRE), IDS_UPD_ERR_COMPARE_WINRE, kExitBuildCopyFailed);
                putBack();
                deleteDataStore();
                break;
            }
            BuildLog::LogText(IDS_UPD_WINRE_VERIFIED);
            BackupCVWBuild(kBuildCvwWinRE, &run.state);  // a failed backup does not fail the build
            if (registerCustomization) {
                run.LogAndShow(Text(IDS_UPD_APPLYING_CUSTOMIZATION));
                registerCustomization();
            }
            // The kept copy has to last until the compare above has succeeded, because until then
            // it is the only source for putBack.
            ops.remove(kept);
            break;
        }
    }
    // After a failed put-back there is no file here to set. Otherwise this covers both the new
    // file and the old one, whose attributes were reset at the start.
    if (ops.exists(installed)) ops.setAttributes(installed, config.winreAttributes);
}

// The quotes keep a program folder with spaces in its path together as one argument. The tool's
// output is logged after it has been run.
void RegisterRecoveryCustomization(const std::wstring& programFolder) {
    RunSystemTool(L"reagentc.exe",
                  L"/setbootshelllink /configfile \"" + programFolder + L"\\Win8_ReCustomization.xml\"", 0);
    BuildLog::LogOutputLines();
}

// The build's stages.

void PrepareCvwBootWimFolder(BuildRun& run) {
    const FileOperations& ops = SystemFileOperations();
    const std::wstring folder = CvwBootWimFolder(run.config);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileNormal(ops, folder + L"\\boot.wim");
    ops.remove(folder + L"\\CVW_BootWIM.ini");
    DeleteMatching(ops, folder, L"CVW_BootWIM_Data*.*");
    ops.remove(folder + L"\\QFWinRE.txt");
}

void RemoveCvwWinREStore(BuildRun& run) {
    const FileOperations& ops = SystemFileOperations();
    // Has to be declared before the deletes, so that it is in force for both.
    RedirectionOff redirectionOff;
    ops.remove(run.config.winreFolder + L"\\CVW_WinRE.ini");
    DeleteMatching(ops, run.config.winreFolder, L"CVW_WinRE_Data*.*");
}

// Writes the record of the build through the overload that takes a path. Nothing is written on
// Windows 8 or later.
void WriteCvwDataStore(BuildRun& run) {
    const HostInfo& host = Host();
    if (IsWindows8OrLater(host)) return;
    const BuildConfig& c = run.config;
    const bool bootWim = c.buildType == kBuildCvwBootWim;
    if (!bootWim && c.winreFolder.empty()) return;  // no active WinRE to keep it beside
    CvwDataValues v;
    v.builderVer = Text(IDS_PROGRAM_VERSION);
    v.windowsName = host.productName;
    v.windowsVer = VersionText(host, false);
    v.windowsArch = host.Is64BitWindows() ? L"x64" : L"x86";
    v.winreVer = FormatText(L"%d.%d.%d", run.imageVersion.major, run.imageVersion.minor, run.imageVersion.build);
    // This is the architecture of the image, which may differ from that of the running Windows
    // recorded above it.
    v.winreArch = run.image64 ? L"AMD64" : L"x86";
    v.buildId = c.buildIdText;
    v.cvwBootWim = bootWim ? 1 : 0;
    v.cvwWinRE = c.buildType == kBuildCvwWinRE ? 1 : 0;
    v.updateWinRE = c.buildType == kBuildModifyWinRE ? 1 : 0;
    // Size and date come from the working WIM and not from a delivered copy, so the WIM must be in
    // its final state when this stage runs.
    ReadWimFileFacts(run.workingWim, v.wimSize, v.wimDateModified);
    v.versionCvw = VersionText4(c.corvaneVersion);
    v.versionOstrane = VersionText4(c.ostraneVersion);
    v.versionBrindle = VersionText4(c.brindleVersion);
    v.versionCoppice = VersionText4(c.coppiceVersion);
    v.versionVarnum = VersionText4(c.varnumVersion);
    v.versionQFLauncher = VersionText4(run.qfLauncherVersion);
    // The path has no extension, and its last part begins just as the patterns used for clean-up
    // do: "CVW_BootWIM_Data*.*" and "CVW_WinRE_Data*.*". Changing a name here means changing its
    // pattern too.
    const std::wstring path =
        bootWim ? CvwBootWimFolder(c) + L"\\CVW_BootWIM_Data" : c.winreFolder + L"\\CVW_WinRE_Data";
    RedirectionOff redirectionOff;
    WriteCvwDataStore(path, v, bootWim);
}

void CopyCvwBootWim(BuildRun& run) { CopyCvwBootWim(run, SystemFileOperations()); }

void UpdateInstalledWinRE(BuildRun& run) {
    const std::wstring programFolder = run.config.programFolder;
    std::function<void()> customization;
    // The lambda holds its own copy of the folder. When no customization was asked for, the
    // function stays empty, which the test in the other overload takes as "skip".
    if (run.applyCustomization) customization = [programFolder] { RegisterRecoveryCustomization(programFolder); };
    // Stays in force for the whole replacement, including the customization, which is called from
    // inside it.
    RedirectionOff redirectionOff;
    UpdateInstalledWinRE(run, SystemFileOperations(), customization);
}

}  // namespace qf
