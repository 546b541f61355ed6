#include "modes/RequirementsCheck.h"

#include <memory>
#include <string>
#include <vector>

#include "build/BuildConfig.h"
#include "build/BuildOptionsLoad.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileCopy.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "discovery/DeploymentKit.h"
#include "discovery/FileVersion.h"
#include "discovery/InstalledWinRE.h"
#include "discovery/KitReport.h"
#include "discovery/SiblingPrograms.h"
#include "drivers/Usb3DriversReady.h"
#include "modes/CvwBackup.h"
#include "modes/CvwSettings.h"
#include "modes/RebuildTest.h"
#include "modes/RequirementsRules.h"
#include "process/CommandLine.h"
#include "process/GeneralSettings.h"
#include "process/SystemTools.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "process/SettingsSchema.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"
#include "tools/WimQueries.h"
#include "tools/WimVersion.h"
#include "winre/Suitability.h"
#include "winre/WimDetails.h"

namespace qf {
namespace {

UINT ArchitectureText(int architecture) {
    if (architecture == kWimArchX64) return IDS_ARCH_TEXT_X64;
    if (architecture == kWimArchX86) return IDS_ARCH_TEXT_X86;
    return IDS_ARCH_TEXT_UNKNOWN;
}

std::wstring WimVersionLine(UINT format, const WimInfo& info) {
    return FormatText(Text(format).c_str(), info.major, info.minor, info.build,
                      Text(ArchitectureText(info.architecture)).c_str(), info.servicePackBuild,
                      info.servicePackLevel);
}

bool ReadVersion(const std::wstring& path, FileVersion& version) {
    return ReadFileVersion(path, version, true);
}

// How a step left the check.
enum class CheckFlow { Next, Ended, Canceled };

class RequirementsCheck {
public:
    explicit RequirementsCheck(WorkerState& state)
        : state_(state), config_(PrimaryBuildConfig()), settings_(Process().paths.settingsPath) {}

    void Run() {
        CheckFlow flow = RunSteps();
        if (flow != CheckFlow::Ended) Finish(flow == CheckFlow::Canceled);
    }

private:
    CheckFlow RunSteps() {
        Start();
        if (config_.unattended) {
            if (RestoreCvwBackupInstead()) return CheckFlow::Ended;
        } else {
            CheckCvwRebuild();
        }
        LoadBuildOptions(settings_);
        if (CheckPrograms() == CheckFlow::Ended) return CheckFlow::Ended;
        if (state_.CancelRequested()) return CheckFlow::Canceled;
        PostOverall(32);
        ::Sleep(200);
        Show(IDS_LOCATING_DISM);
        if (CheckBuildSource() == CheckFlow::Ended || CheckDism() == CheckFlow::Ended) return CheckFlow::Ended;
        if (state_.CancelRequested()) return CheckFlow::Canceled;
        PostOverall(50);
        ::Sleep(200);
        InstalledWinREState().Clear();

        if (config_.projectType == kProjectQFWinPE) {
            if (CheckWinPEFilesStep() == CheckFlow::Ended) return CheckFlow::Ended;
        } else if (IsWindows7OrLater(Host())) {
            if (LocateWinRE() == CheckFlow::Ended) return CheckFlow::Ended;
            ReadWinREDetails();
            CheckFlow backup = RefreshBackup();
            if (backup != CheckFlow::Next) return backup;
            if (CheckBackupAndSource() == CheckFlow::Ended) return CheckFlow::Ended;
        }
        CheckMbrReset();
        return state_.CancelRequested() ? CheckFlow::Canceled : CheckFlow::Next;
    }

    // The check starts: the project's line in the log and the CVW settings.
    void Start() {
        PostOverall(16);
        BuildLog::LogLine(FormatText(Text(IDS_FMT_VERIFYING_REQUIREMENTS).c_str(), ProjectName().c_str()));
        LoadCVWSettings(Process().paths.settingsPath, Cvw());
        settings_.Open(false);
        UninterruptibleStep().store(false);
        ForgetSelectedWimVersion();  // an earlier check's WIM says nothing of this one
    }

    // The wizard's CVW modes: whether the mode needs a rebuild at all.
    void CheckCvwRebuild() {
        if (!IsCvwBuild()) return;
        Show(IDS_CVW_CHECKING_REBUILD);
        const bool bootWim = config_.buildType == kBuildCvwBootWim;
        if (bootWim ? NeedsRebuildBootWIM(false) : NeedsRebuildWinRE(false)) return;
        WarningNote(FormatText(Text(IDS_CVW_FMT_WARN_UP_TO_DATE).c_str(),
                               Text(bootWim ? IDS_CVW_BOOTWIM_NAME : IDS_CVW_WINRE_NAME).c_str()));
    }

    // Unattended CVW modes (with the CVW Backup setting on, no
    // "rebuild" and the process-wide backup allowed flag): a backup restored
    // in place of the build. True when the check has ended with its finished
    // note.
    bool RestoreCvwBackupInstead() {
        if (!IsCvwBuild() || !Cvw().backup || ProcessCommandLine().IsPresent(L"rebuild") || !CvwBackupAllowed())
            return false;
        UninterruptibleStep().store(true);
        Show(IDS_CVWB_CHECKING_BACKUP, true);
        const int type = config_.buildType;
        const bool bootWim = type == kBuildCvwBootWim;
        // The rebuild test has just located the installed WinRE, which the restore replaces.
        if (!(bootWim ? NeedsRebuildBootWIM(true) : NeedsRebuildWinRE(true)) && RestoreCVWBuild(type, &state_)) {
            BuildLog::LogText(IDS_CVWB_BUILD_NOT_REQUIRED);
            Show(IDS_CVWB_BACKUP_RESTORED);
            ::Sleep(1500);
            settings_.Close();
            PostNote(state_, ProgressNote::Finished(Text(IDS_CVWB_BUILD_NOT_REQUIRED), kCheckBuildNotRequired));
            return true;
        }
        UninterruptibleStep().store(false);
        return false;
    }

    // The maker's programs and the kit.
    CheckFlow CheckPrograms() {
        Show(IDS_CHECKING_PATHS);
        const std::wstring& programFolder = config_.programFolder;

        if (config_.corvaneFolder.empty()) {
            LocateCorvane();
            config_.corvaneFolder = Located().corvane;
        }
        Located().corvane = config_.corvaneFolder;
        FileVersion corvane64;
        ReadVersion(config_.corvaneFolder + L"\\corvanew64.exe", corvane64);
        ReadVersion(config_.corvaneFolder + L"\\corvanew.exe", config_.corvaneVersion);
        if (!CorvaneFolderValid(config_.corvaneFolder)) {
            BuildLog::LogLine(FormatText(Text(IDS_FMT_ERR_CORVANE_NOT_FOUND).c_str(), config_.corvaneFolder.c_str()));
            return Error(Text(IDS_ERR_CORVANE_NOT_FOUND), kExitCorvaneNotFound);
        }
        BuildLog::LogLine(FormatText(Text(IDS_FMT_CORVANE_FOUND).c_str(),
                                     FileVersionText(config_.corvaneVersion).c_str(), config_.corvaneFolder.c_str()));
        config_.corvaneVersionUsable = MeetsMinimum(config_.corvaneVersion, MinimumCorvaneVersion()) &&
                                       MeetsMinimum(corvane64, MinimumCorvaneVersion());

        FileVersion launcher64, launcher;
        ReadVersion(programFolder + L"\\QFLauncher64.exe", launcher64);
        ReadVersion(programFolder + L"\\QFLauncher.exe", launcher);
        config_.qfLauncherUsable = MeetsMinimum(launcher64, MinimumQFLauncherVersion()) &&
                                   MeetsMinimum(launcher, MinimumQFLauncherVersion());

        if (config_.unattended && IsCvwBuild()) {
            if (!config_.corvaneVersionUsable) return Error(Text(IDS_ERR_CORVANE_UNSUPPORTED), kExitCorvaneTooOld);
            if (!config_.qfLauncherUsable)
                return Error(Text(IDS_ERR_QFLAUNCHER_UNSUPPORTED), kExitQFLauncherUnusable);
        }

        CheckOstrane();
        CheckVarnum();

        // The kit, with the search when no folder is set.
        kitFound_ = DiscoverKit(kit_, config_.kitSourceFolder, false, config_.useDismx64);
        config_.kitSourceFolder = kit_.kitFolder;
        config_.kitKind = kit_.kind;
        config_.kitVersion = kit_.kitVersion;
        config_.kitX86Present = kit_.x86WinPEPresent;
        config_.kitAmd64Present = kit_.amd64WinPEPresent;
        return CheckFlow::Next;
    }

    void CheckOstrane() {
        if (config_.ostraneFolder.empty()) {
            LocateOstrane();
            config_.ostraneFolder = Located().ostrane;
        }
        Located().ostrane = config_.ostraneFolder;
        const std::wstring& folder = config_.ostraneFolder;
        ReadVersion(folder + L"\\ostrane.exe", config_.ostraneVersion);
        if (OstraneFolderValid(folder)) {
            BuildLog::LogLine(FormatText(Text(IDS_FMT_OSTRANE_FOUND).c_str(),
                                         FileVersionText(config_.ostraneVersion).c_str(), folder.c_str()));
        } else {
            Warning(FormatText(Text(IDS_FMT_WARN_OSTRANE_NOT_FOUND).c_str(), folder.c_str()),
                    Text(IDS_WARN_OSTRANE_NOT_FOUND));
        }
        config_.brindleVersion = FileVersion{};
        if (FileExists(folder + L"\\brindle.exe")) {
            ReadVersion(folder + L"\\brindle.exe", config_.brindleVersion);
            BuildLog::LogLine(FormatText(Text(IDS_FMT_BRINDLE_FOUND).c_str(),
                                         FileVersionText(config_.brindleVersion).c_str(), folder.c_str()));
        }
        config_.coppiceVersion = FileVersion{};
        const std::wstring coppice = folder + L"\\coppice";
        if (FileExists(coppice + L"\\coppice.exe")) {
            ReadVersion(coppice + L"\\coppice.exe", config_.coppiceVersion);
            BuildLog::LogLine(FormatText(Text(IDS_FMT_COPPICE_FOUND).c_str(),
                                         FileVersionText(config_.coppiceVersion).c_str(), coppice.c_str()));
        }
    }

    void CheckVarnum() {
        if (config_.varnumFolder.empty()) {
            LocateVarnum();
            config_.varnumFolder = Located().varnum;
        }
        Located().varnum = config_.varnumFolder;
        const std::wstring& folder = config_.varnumFolder;
        ReadVersion(folder + L"\\win\\varnumw.exe", config_.varnumVersion);
        config_.varnumFound = VarnumFolderValid(folder);
        if (config_.varnumFound) {
            BuildLog::LogLine(FormatText(Text(IDS_FMT_VARNUM_FOUND).c_str(),
                                         FileVersionText(config_.varnumVersion).c_str(), Text(IDS_FOUND).c_str(),
                                         folder.c_str()));
        } else {
            Warning(FormatText(Text(IDS_FMT_WARN_VARNUM_NOT_FOUND).c_str(), folder.c_str()),
                    Text(IDS_WARN_VARNUM_NOT_FOUND));
        }
        FileVersion ignis, ignis64;
        ReadVersion(folder + L"\\win\\ignis.exe", ignis);
        ReadVersion(folder + L"\\win\\ignis64.exe", ignis64);
        config_.bootFileSupport = MeetsMinimum(config_.varnumVersion, MinimumVarnumVersion()) &&
                                  MeetsMinimum(ignis, MinimumIgnisVersion()) &&
                                  MeetsMinimum(ignis64, MinimumIgnisVersion());
        if (!config_.bootFileSupport) {
            config_.qfWinPEBootFile = false;
            if (config_.buildType == kBuildBootFile) config_.buildType = kBuildBootMedia;
            Warning(Text(IDS_WARN_BOOT_FILE_DISABLED_LOG), Text(IDS_WARN_BOOT_FILE_DISABLED));
        }
    }

    // The build source: the kit's report for QFWinPE, the host's WinRE otherwise.
    CheckFlow CheckBuildSource() {
        if (config_.projectType == kProjectQFWinPE) {
            KitCheckReport report = ReportKit(kit_, kitFound_);
            for (const std::wstring& line : report.logLines) BuildLog::LogLine(line);
            if (!report.ok) return ErrorShown(report.errorText, report.exitCode);
            config_.dismFolder = kit_.dismFolder;
            config_.buildSourceText = kit_.kitName;
            return CheckFlow::Next;
        }
        const HostInfo& host = Host();
        config_.dismFolder = SystemFolder();
        config_.buildSourceText = FormatText(Text(IDS_FMT_BUILD_SOURCE_WINRE).c_str(), host.productName.c_str());
        if (!config_.useSelectedWim)
            BuildLog::LogLine(FormatText(Text(IDS_FMT_BUILD_SOURCE_WINRE_LOG).c_str(), host.productName.c_str(),
                                         host.major, host.minor, host.buildText.c_str()));
        return CheckFlow::Next;
    }

    // The DISM that the build will use, and its version.
    CheckFlow CheckDism() {
        const std::wstring dism = config_.dismFolder + L"\\dism.exe";
        if (!FileExists(dism)) {
            BuildLog::LogLine(FormatText(Text(IDS_FMT_ERR_DISM_NOT_FOUND).c_str(), config_.dismFolder.c_str()));
            return Error(Text(IDS_ERR_DISM_NOT_FOUND), kExitDismNotFound);
        }
        FileVersion version;
        ReadFileVersion(dism, version, false);
        switch (CheckDismVersion(version, IsWindows7OrLater(Host()))) {
            case DismVerdict::Usable:
                return CheckFlow::Next;
            case DismVerdict::Unreadable:
                return Error(Text(IDS_ERR_DISM_VERSION_UNKNOWN), kExitDismVersion);
            case DismVerdict::Unsupported:
                break;
        }
        return Error(FormatText(Text(IDS_FMT_ERR_DISM_UNSUPPORTED).c_str(), version.major, version.minor),
                     kExitDismVersion);
    }

    // The installed WinRE through the boot configuration or the recovery folders.
    CheckFlow LocateWinRE() {
        Show(IDS_LOCATING_WINRE, true);
        const bool cvwWinRE = config_.unattended && config_.buildType == kBuildCvwWinRE;
        WinRELocateTrace trace;
        LocateInstalledWinRE(!cvwWinRE, &trace);
        const InstalledWinRE& winre = InstalledWinREState();
        WarningNotes(LogInstalledWinRELocation(winre, trace));
        config_.winreFolder = winre.activeFolder;
        config_.winreFileName = winre.fileName;
        config_.winreLocationText = winre.locatedFolder;
        config_.winreAttributes = winre.fileAttributes;
        config_.winreFreeSpaceMiB = winre.freeSpaceMiB;
        if (cvwWinRE && winre.activeFolder.empty())
            return Error(Text(IDS_ERR_INSTALLED_WINRE_NOT_FOUND), kExitInstalledWinREMissing);
        return CheckFlow::Next;
    }

    bool WinRELocated() const { return !config_.winreFileName.empty() && !config_.winreLocationText.empty(); }
    std::wstring WinREPath() const { return config_.winreLocationText + L"\\" + config_.winreFileName; }
    std::wstring BackupFolder() const { return config_.programFolder + L"\\WinRE_Backup"; }
    std::wstring BackupPath() const { return BackupFolder() + L"\\winre.wim"; }

    // Versions of the installed WinRE and of the backup, and the
    // maker's programs in an installed build.
    void ReadWinREDetails() {
        config_.installedWinREInfo.Clear();
        config_.backupWinREInfo.Clear();
        config_.installedWinREPrograms.Clear();
        const GeneralSettings& general = General();
        DismSession dism;
        int init = dism.Initialize(config_.dismFolder, static_cast<uint32_t>(config_.dismControl), true,
                                   general.dismSaveLog ? Process().paths.dismLogPath : std::wstring(),
                                   general.dismLogLevel);
        if (init != kDismOk) {
            WarningWithPrefix(IDS_WARN_DISM_INIT_WINRE);
            return;
        }
        if (WinRELocated()) {
            const std::wstring winre = WinREPath();
            int result;
            {
                // The 64-bit dism.exe and System32\Recovery, not SysWOW64's.
                RedirectionOff redirectionOff;
                result = GetWimInfo(dism, winre, config_.installedWinREInfo);
            }
            if (result == kDismOk)
                BuildLog::LogLine(WimVersionLine(IDS_FMT_INSTALLED_WINRE_VERSION, config_.installedWinREInfo));
            else
                WarningWithPrefix(result == kDismNoVersion ? IDS_WARN_WINRE_VERSION_NOT_FOUND
                                                           : IDS_WARN_WINRE_VERSION_ERROR);

            if (General().skipWinREStatusCheck) {
                BuildLog::LogText(IDS_SKIPPING_WINRE_STATUS);
            } else {
                {
                    RedirectionOff redirectionOff;
                    result = ListImagePrograms(dism, winre, config_.installedWinREPrograms);
                }
                if (result == kDismTooOld) {
                    BuildLog::LogText(IDS_WINRE_LISTING_UNSUPPORTED);
                } else if (result != kDismOk) {
                    BuildLog::LogLine(FormatText(Text(IDS_FMT_WARN_WINRE_PROGRAMS).c_str(), result,
                                                 result == kDismExitCode ? dism.LastExitCode() : 0u));
                } else {
                    std::wstring line = BuildStatusLine(config_.installedWinREPrograms);
                    if (!line.empty()) BuildLog::LogLine(line);
                }
            }
        }
        if (FileExists(BackupPath())) {
            int result = GetWimInfo(dism, BackupPath(), config_.backupWinREInfo);
            if (result == kDismOk)
                BuildLog::LogLine(WimVersionLine(IDS_FMT_BACKUP_WINRE_VERSION, config_.backupWinREInfo));
            else
                WarningWithPrefix(result == kDismNoVersion ? IDS_WARN_BACKUP_VERSION_NOT_FOUND
                                                           : IDS_WARN_BACKUP_VERSION_ERROR);
        }
        dism.Shutdown();
    }

    // The backup's refresh. The fresh copy goes beside the backup and replaces it only
    // once it compared equal: the backup is what a restore starts from, so a
    // failed, cancelled or unequal copy must not have destroyed it.
    CheckFlow RefreshBackup() {
        const bool backupExists = FileExists(BackupPath());
        if (!BackupNeeded(WinRELocated(), backupExists, config_.installedWinREInfo, config_.backupWinREInfo)) {
            if (backupExists) {
                BuildLog::LogText(IDS_BACKUP_FOUND);
                PostItem(100);
                ::Sleep(200);
            }
            return CheckFlow::Next;
        }
        Show(backupExists ? IDS_UPDATING_BACKUP : IDS_BACKING_UP_WINRE, true);
        ::CreateDirectoryW(BackupFolder().c_str(), nullptr);
        if (backupExists) {
            ::SetFileAttributesW(BackupPath().c_str(), FILE_ATTRIBUTE_NORMAL);
            if (ReadSetting(settings_, SettingId::KeepWinREBackups).number != 0) {
                std::wstring kept = VersionedBackupPath(config_.programFolder, config_.backupWinREInfo);
                if (!FileExists(kept)) ::MoveFileW(BackupPath().c_str(), kept.c_str());
            }
        }

        const std::wstring copy = BackupFolder() + L"\\__copy_winre.wim";
        bool copied;
        DWORD error;
        {
            RedirectionOff redirectionOff;
            copied = CopyFileWithProgress(WinREPath(), copy, state_, kCheckPhaseBackupCopy, true);
            error = copied ? ERROR_SUCCESS : ::GetLastError();
        }
        if (copied) ::SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (state_.CancelRequested()) {
            // A cancelled copy fails (ERROR_REQUEST_ABORTED); that is the
            // user's cancel, not a copy failure.
            ::DeleteFileW(copy.c_str());
            BuildLog::LogText(IDS_DELETING_BACKUP_CANCELED);
            return CheckFlow::Canceled;
        }
        if (!copied) {
            ::DeleteFileW(copy.c_str());
            return Error(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(IDS_ERR_BACKUP_COPY).c_str(), error),
                         kExitBackupFailed);
        }

        Show(IDS_VERIFYING_BACKUP);
        bool equal;
        {
            RedirectionOff redirectionOff;
            equal = FilesEqual(WinREPath(), copy);
        }
        if (!equal) {
            ::DeleteFileW(copy.c_str());
            return Error(Text(IDS_ERR_BACKUP_COMPARE), kExitBackupFailed);
        }
        if (!ReplaceWithFile(copy, BackupPath(), error)) {
            ::DeleteFileW(copy.c_str());
            return Error(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(IDS_ERR_BACKUP_COPY).c_str(), error),
                         kExitBackupFailed);
        }
        config_.backupWinREInfo = config_.installedWinREInfo;
        BuildLog::LogText(IDS_BACKUP_CREATED);
        PostItem(100);
        ::Sleep(200);
        return CheckFlow::Next;
    }

    // The backup is what a QFWinRE build starts from, unless the
    // user selected a WIM.
    CheckFlow CheckBackupAndSource() {
        config_.backupPresent = FileExists(BackupPath());
        if (config_.backupPresent) {
            if (!config_.useSelectedWim) {
                const HostInfo& host = Host();
                WinRECompatibility c = CheckWinRECompatibility(config_.backupWinREInfo, host.major, host.minor,
                                                               host.Is64BitWindows());
                if (c.versionDiffers) Warning(Text(IDS_WARN_WINRE_OTHER_VERSION_LOG), Text(IDS_WARN_WINRE_OTHER_VERSION));
                if (c.architectureDiffers) Warning(Text(IDS_WARN_WINRE_OTHER_ARCH_LOG), Text(IDS_WARN_WINRE_OTHER_ARCH));
            }
        } else {
            BuildLog::LogText(IDS_WARN_BACKUP_NOT_FOUND);
            if (!config_.useSelectedWim) {
                PostNote(state_, ProgressNote::Status(Text(IDS_BACKUP_NOT_FOUND_SEARCH)));
                return Error(Text(IDS_ERR_UNABLE_LOCATE_WINRE), kExitWinRENotFound, kCheckWinRENotFound);
            }
        }
        if (!config_.useSelectedWim) return CheckFlow::Next;
        if (config_.unattended && config_.buildType == kBuildCvwWinRE && !config_.allowUserWimReplaceWinRE)
            return CheckFlow::Next;

        BuildLog::LogLine(FormatText(Text(IDS_FMT_BUILD_SOURCE_SELECTED).c_str(), config_.selectedWim.c_str()));
        if (config_.selectedWim.empty()) return Error(Text(IDS_ERR_NO_WIM_SPECIFIED), kExitWinRENotFound);
        bool found = false;
        {
            // A WIM in System32\Recovery is the 64-bit folder's, as the build's copy reads it.
            RedirectionOff redirectionOff;
            found = FileExists(config_.selectedWim);
        }
        if (!found) return Error(Text(IDS_ERR_WIM_NOT_FOUND), kExitWinRENotFound);
        bool withWarnings = false;
        if (!CheckSelectedWim(withWarnings))
            return Error(Text(IDS_ERR_UNABLE_USE_WIM), kExitSelectedWimUnsuitable);
        if (withWarnings) warnings_ = true;
        PostItem(100);
        return CheckFlow::Next;
    }

    // The selected WIM's details in WinRE-source mode and its
    // suitability for this Windows; on success the details and the build
    // source text go into the build configuration. False: not usable.
    bool CheckSelectedWim(bool& withWarnings) {
        withWarnings = false;
        WimDetails& details = SelectedWimDetails();
        ReadWimDetails(kWimDetailsWinRESource, details, false, false, config_.selectedWim);
        // The USB 3 page is skipped for a source of Windows 8 or later.
        if (details.informationLoaded && details.information.major > 0)
            SetSelectedWimVersion(details.information.major, details.information.minor);
        state_.reply.exchange(0);
        if (!qf::CheckSelectedWim(nullptr, details, &state_)) return false;
        withWarnings = state_.reply.load() == kSuitabilityWarned;
        config_.buildSourceText =
            details.typeText + L" (" + details.versionText + L", " + details.architectureText + L")";
        return true;
    }

    // The kit's Windows PE files for the build's architecture.
    CheckFlow CheckWinPEFilesStep() {
        Show(IDS_LOCATING_WINPE_FILES, true);
        KitCheckReport report = CheckWinPEFiles(kit_, config_.unattended, config_.architecture == kArchAmd64);
        for (const std::wstring& line : report.logLines) BuildLog::LogLine(line);
        if (!report.ok) return ErrorShown(report.errorText, report.exitCode);
        PostItem(100);
        ::Sleep(200);
        return CheckFlow::Next;
    }

    // The MBR reset tools beside the program, when the option is on.
    void CheckMbrReset() {
        if (!config_.mbrReset) return;
        if (FileExists(config_.programFolder + L"\\mbr.exe") && FileExists(config_.programFolder + L"\\mbr64.exe"))
            return;
        Warning(Text(IDS_WARN_MBR_RESET_LOG), Text(IDS_WARN_MBR_RESET));
    }

    // The end of the check: the last progress and the finished note.
    void Finish(bool canceled) {
        Show(IDS_VERIFICATION_COMPLETE);
        if (!canceled) {
            ::Sleep(600);
            PostOverall(100);
        }
        BuildLog::LogText(canceled ? IDS_VERIFICATION_ABORTED : IDS_VERIFICATION_COMPLETE);
        settings_.Close();
        int code = canceled ? kCheckCanceled : warnings_ ? kCheckPassedWithWarnings : kCheckPassed;
        PostNote(state_, ProgressNote::Finished(Text(IDS_DONE), code));
    }

    bool IsCvwBuild() const {
        return config_.buildType == kBuildCvwBootWim || config_.buildType == kBuildCvwWinRE;
    }
    std::wstring ProjectName() const {
        return Text(config_.projectType == kProjectQFWinPE ? IDS_PROJECT_QFWINPE : IDS_PROJECT_QFWINRE);
    }

    void PostOverall(int32_t overall) { PostNote(state_, ProgressNote::Progress(overall, 100, overall)); }
    void PostItem(int32_t position) { PostNote(state_, ProgressNote::Progress(position, 100, kNoOverall)); }

    // Posts a text, logged as well when asked.
    void Show(UINT number, bool log = false) {
        std::wstring text = Text(number);
        if (log) BuildLog::LogLine(text);
        PostNote(state_, ProgressNote::Status(text));
    }

    void WarningNote(const std::wstring& note) {
        warnings_ = true;
        PostNote(state_, ProgressNote::Status(note, kStatusYesNo));  // the requirements page's warning
    }
    void WarningNotes(UINT number) {
        if (number != 0) WarningNote(Text(number));
    }
    void WarningNotes(const std::vector<UINT>& numbers) {
        for (UINT number : numbers) WarningNote(Text(number));
    }
    void Warning(const std::wstring& logLine, const std::wstring& note) {
        BuildLog::LogLine(logLine);
        WarningNote(note);
    }
    void WarningWithPrefix(UINT number) {
        BuildLog::LogTextWithPrefix(number);
        WarningNote(Text(number));
    }

    CheckFlow Error(const std::wstring& text, int exitCode, int finishCode = kCheckFailed) {
        BuildLog::LogLine(text);
        return ErrorShown(text, exitCode, finishCode);
    }
    // An error whose lines are already in the log.
    CheckFlow ErrorShown(const std::wstring& text, int exitCode, int finishCode = kCheckFailed) {
        if (config_.unattended) Process().exitCode = exitCode;
        settings_.Close();
        PostNote(state_, ProgressNote::Finished(text, finishCode));
        return CheckFlow::Ended;
    }

    WorkerState& state_;
    BuildConfig& config_;
    SettingsFile settings_;
    DeploymentKit kit_;
    bool kitFound_ = false;
    bool warnings_ = false;
};

}  // namespace

std::atomic<bool>& UninterruptibleStep() {
    static std::atomic<bool> flag{false};
    return flag;
}

void RequirementsCheckWorker(WorkerState& state) {
    RequirementsCheck check(state);
    check.Run();
}

}  // namespace qf
