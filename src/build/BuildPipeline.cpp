#include "build/BuildPipeline.h"

#include <windows.h>

#include "build/BuildConfig.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/PipelineRules.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileCopy.h"
#include "core/FileIo.h"
#include "core/FileTree.h"
#include "core/HostInfo.h"
#include "core/ReplyCell.h"
#include "core/ResourceText.h"
#include "discovery/DeploymentKit.h"
#include "discovery/FileVersion.h"
#include "process/GeneralSettings.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/DismSelection.h"
#include "tools/DismSession.h"

namespace qf {
namespace {

// How a step leaves the run.
enum class Flow {
    Next,
    Discard,  // to the discard path (the image is mounted)
    End,      // to the end: final status, finished note
    Ended,    // the run has ended already, finished note posted
};

class Pipeline {
public:
    explicit Pipeline(WorkerState& state) : run_(state, PrimaryBuildConfig()) {}

    void Run() {
        Flow flow = BeforeMount();
        if (flow == Flow::Next) flow = Mounted();
        if (flow == Flow::Discard) flow = SaveOrDiscard(false);
        if (flow == Flow::Ended) return;
        End();
    }

private:
    BuildConfig& Config() { return run_.config; }
    DismSession& Dism() { return run_.dism; }

    // The two numbers of a failure line: the result and the last exit code,
    // which some lines give only for a result that carries one.
    uint32_t ExitNumber(int result, bool onlyWithExitCode) {
        return onlyWithExitCode ? ReportedExitCode(result, Dism().LastExitCode()) : Dism().LastExitCode();
    }
    std::wstring Numbers(UINT format, int result, bool onlyWithExitCode) {
        return FormatText(Text(format).c_str(), result, ExitNumber(result, onlyWithExitCode));
    }
    std::wstring ImageText(UINT format) { return FormatText(Text(format).c_str(), run_.ImageName().c_str()); }
    std::wstring ImageNumbers(UINT format, int result, bool onlyWithExitCode) {
        return FormatText(Text(format).c_str(), run_.ImageName().c_str(), result,
                          ExitNumber(result, onlyWithExitCode));
    }
    void Warn(const std::wstring& line, bool withOutput) {
        run_.warnings = true;
        BuildLog::LogLine(line);
        if (withOutput) run_.LogDismOutput();
    }
    void Pause(DWORD ms) { ::Sleep(ms); }

    // An end before the image is mounted or after a canceled prompt: no
    // final status line, and build\ stays for a look at what was copied.
    Flow EndEarly(const std::wstring& text, int exitCode) {
        Dism().Shutdown();
        run_.SetExitCode(exitCode);
        PostNote(run_.state, ProgressNote::Finished(text, 2));
        return Flow::Ended;
    }

    Flow BeforeMount() {
        Title();
        ApplyEffectiveOptions();
        if (InitializeDism() == Flow::Ended) return Flow::Ended;
        if (run_.Checkpoint()) return Flow::End;
        Pause(500);
        // A mount an earlier run left behind holds the working WIM, which
        // the source copy below would then fail to replace.
        CheckStaleMount();
        PrepareOutput();
        if (CopySource() == Flow::Ended) return Flow::Ended;
        if (run_.Checkpoint()) return Flow::End;
        SetImageLanguage(run_);
        return Mount();
    }

    // The build's title line.
    void Title() {
        const TitleTexts t = ChooseTitleTexts(Config().projectType, Config().architecture, Config().buildType);
        std::wstring line = FormatText(Text(IDS_PIPE_FMT_CREATING_BUILD).c_str(), Text(t.project).c_str());
        if (t.architectureClose != 0) line += L" (" + Text(IDS_PIPE_ARCHITECTURE) + Text(t.architectureClose);
        if (t.suffix != 0) line += Text(t.suffix);
        BuildLog::LogLine(line);
        BuildLog::LogLine(FormatText(Text(IDS_PIPE_FMT_BUILD_ID).c_str(), Config().buildIdText.c_str()));
        BuildLog::LogLine(FormatText(Text(IDS_PIPE_FMT_BUILD_PATH).c_str(), Config().programFolder.c_str()));
    }

    // The options as this host and build type allow them.
    void ApplyEffectiveOptions() {
        BuildConfig& c = Config();
        const HostInfo& host = Host();
        run_.cvw = BuildCvwOptions();
        RunOptions project{c.pauseBuild, c.optimizeWim, c.optimizeWinREWim, c.addInstalledDrivers,
                           c.buildScript, c.useStartnetCmd};
        EffectiveOptions e = ChooseEffectiveOptions(project, run_.cvw, c.buildType, c.unattended, host.major,
                                                    host.minor);
        c.pauseBuild = e.options.pauseBuild;
        c.optimizeWim = e.options.optimizeWim;
        c.optimizeWinREWim = e.options.optimizeWinREWim;
        c.addInstalledDrivers = e.options.addInstalledDrivers;
        c.buildScript = e.options.buildScript;
        if (!c.buildScript) c.buildScriptHide = c.buildScriptLog = false;
        c.useStartnetCmd = e.options.useStartnetCmd;
        if (e.buildScriptDisabledNote) BuildLog::LogText(IDS_PIPE_INFO_BUILDSCRIPT_OFF);
        run_.optimize = e.optimizeAfterUnmount;
        run_.subpaths = ChooseSubpaths(c.corvaneVersion);
    }

    // DISM for the build.
    Flow InitializeDism() {
        run_.Progress(100, 5);
        const BuildConfig& c = Config();
        const GeneralSettings& general = General();
        DismSelection selection;
        selection.useDismApi = c.useDismApi;
        selection.useInstalledDism = c.useInstalledDism;
        selection.useDismx64 = c.useDismx64;
        selection.dismControl = static_cast<uint32_t>(c.dismControl);
        selection.dismLogLevel = general.dismLogLevel;
        selection.dismSaveLog = general.dismSaveLog;
        selection.winPEBuild = run_.WinPE();
        selection.kitDismFolder = c.dismFolder;
        selection.kitMajorVersion = c.kitVersion.major;
        // The selection logs its own failure line and shuts the session down.
        if (InitializeDismForBuild(Dism(), selection, c.programFolder, &run_.state) != kDismOk)
            return EndEarly(Text(IDS_ERR_DISM_INIT_FAILED), kExitDismInitFailed);
        return Flow::Next;
    }

    // The delivery's folders, by build type.
    void PrepareOutput() {
        switch (Config().buildType) {
            case kBuildCvwBootWim: PrepareCvwBootWimFolder(run_); break;
            case kBuildCvwWinRE: RemoveCvwWinREStore(run_); break;
            case kBuildBootMedia:
            case kBuildBootFile: ResetIsoTree(run_); break;
            default: break;
        }
        run_.Progress(0, 5);
    }

    // The source image into the build folder (QFWinRE) or the media tree (QFWinPE).
    Flow CopySource() { return run_.WinPE() ? CopyWinPE() : CopyWinRE(); }

    Flow CopyWinRE() {
        BuildConfig& c = Config();
        run_.LogAndShow(Text(IDS_PIPE_COPYING_WINRE));
        ::CreateDirectoryW((c.programFolder + L"\\build").c_str(), nullptr);
        const HostInfo& host = Host();
        WinRESourceChoice choice = ChooseWinRESource(c.buildType, c.useSelectedWim, c.allowUserWimReplaceWinRE,
                                                     host.major, host.minor, c.winreFreeSpaceMiB,
                                                     run_.cvw.minFreeSpace);
        if (choice.switchedToBackup) BuildLog::LogText(IDS_PIPE_SWITCHING_TO_BACKUP, true);
        std::wstring source;
        switch (choice.source) {
            case WinRESource::SelectedWim: source = c.selectedWim; break;
            case WinRESource::InstalledWinRE: source = c.winreFolder + L"\\" + c.winreFileName; break;
            case WinRESource::Backup: source = c.programFolder + L"\\WinRE_Backup\\winre.wim"; break;
        }
        bool copied;
        DWORD error;
        {
            // The installed WinRE is below the real System32.
            RedirectionOff redirectionOff;
            ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::SetFileAttributesW(run_.workingWim.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(run_.workingWim.c_str());
            copied = CopyFileWithProgress(source, run_.workingWim, run_.state, kBuildPhaseSourceCopy, false);
            error = copied ? ERROR_SUCCESS : ::GetLastError();
        }
        if (copied) return Flow::Next;
        const std::wstring text = Text(IDS_PIPE_ERR_COPY_WINRE);
        BuildLog::LogLine(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), text.c_str(), error));
        return EndEarly(text, kExitBuildCopyFailed);
    }

    Flow CopyWinPE() {
        BuildConfig& c = Config();
        run_.LogAndShow(Text(IDS_PIPE_COPYING_WINPE));
        if (c.qfWinPEBootFile) c.buildType = kBuildBootFile;
        const std::wstring arch = c.architecture == kArchAmd64 ? L"amd64" : L"x86";
        // The kit's root as its install record gives it may end in "\".
        std::wstring kit = c.kitSourceFolder;
        while (!kit.empty() && kit.back() == L'\\') kit.pop_back();
        if (c.kitKind == kKitAIK) {
            c.kitMediaFolder = kit + L"\\Tools\\PETools\\" + arch;
            c.kitPackagesFolder = c.kitMediaFolder + L"\\WinPE_FPs";
        } else {
            const std::wstring pe =
                kit + L"\\Assessment and Deployment Kit\\Windows Preinstallation Environment\\" + arch;
            c.kitMediaFolder = pe + L"\\en-us";
            c.kitPackagesFolder = pe + L"\\WinPE_OCs";
        }
        CopyKitMedia(run_);
        ::CreateDirectoryW((c.programFolder + L"\\ISO").c_str(), nullptr);
        ::CreateDirectoryW((c.programFolder + L"\\ISO\\sources").c_str(), nullptr);
        ::SetFileAttributesW(run_.workingWim.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (CopyFileWithProgress(c.kitMediaFolder + L"\\winpe.wim", run_.workingWim, run_.state,
                                 kBuildPhaseSourceCopy, false))
            return Flow::Next;
        const DWORD error = ::GetLastError();
        const std::wstring text = Text(IDS_PIPE_ERR_COPY_WINPE);
        BuildLog::LogLine(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), text.c_str(), error));
        return EndEarly(text, kExitBuildCopyFailed);
    }

    // Before every mount: a mount folder still listed as mounted is
    // cleaned up, and hives a killed run left loaded are unloaded even
    // when its mount is gone.
    void CheckStaleMount() {
        bool found = false;
        int result = Dism().IsMounted(run_.mountFolder, found);
        if (result != kDismOk || !found) UnloadStaleHives(run_.mountFolder);
        if (result != kDismOk) {
            Warn(Numbers(IDS_PIPE_FMT_WARN_STALE_CHECK, result, true), true);
            return;
        }
        if (!found) return;
        BuildLog::LogLine(FormatText(Text(IDS_PIPE_FMT_MOUNT_IN_USE).c_str(), run_.mountFolder.c_str()));
        run_.LogAndShow(Text(IDS_PIPE_PERFORMING_CLEANUP));
        UnloadImageHives(run_, run_.mountFolder);
        result = Dism().UnmountImage(run_.mountFolder);
        if (result != kDismOk) Warn(Numbers(IDS_PIPE_FMT_WARN_STALE_UNMOUNT, result, false), false);
        DeleteTree(run_.mountFolder);
        result = Dism().CleanupMountPoints();
        if (result != kDismOk) Warn(Numbers(IDS_PIPE_FMT_WARN_CLEANUP, result, false), false);
    }

    // The mount, with its Retry/Cancel prompt.
    Flow Mount() {
        for (;;) {
            CheckStaleMount();
            run_.LogAndShow(ImageText(IDS_PIPE_FMT_MOUNTING));
            ::CreateDirectoryW(run_.mountFolder.c_str(), nullptr);
            ::SetFileAttributesW(run_.workingWim.c_str(), FILE_ATTRIBUTE_NORMAL);
            int result = Dism().MountImage(run_.workingWim, run_.mountFolder, false);
            if (result == kDismOk) return Flow::Next;
            const std::wstring line = ImageNumbers(IDS_PIPE_FMT_ERR_MOUNT, result, true);
            BuildLog::LogLine(line);
            run_.LogDismOutput();
            const std::wstring message = ImageText(IDS_PIPE_FMT_MOUNT_MESSAGE) + Text(IDS_PIPE_MOUNT_MESSAGE_FOLDER) +
                                         run_.mountFolder + Text(IDS_PIPE_MOUNT_MESSAGE_END);
            if (AskUser(run_, kStatusRetryCancel, Text(IDS_PIPE_MOUNT_CAPTION), message) == IDCANCEL) {
                LogCanceled();
                return EndEarly(line, kExitMountCanceled);
            }
            BuildLog::LogText(IDS_PIPE_USER_RETRY);
        }
    }

    void LogCanceled() {
        BuildLog::LogText(Config().unattended ? IDS_PIPE_OPERATION_CANCELED : IDS_PIPE_USER_CANCELED);
    }

    // Everything done on the mounted image.
    Flow Mounted() {
        if (run_.Checkpoint()) return Flow::Discard;
        ReadImageFacts();
        WriteBuildMarker(run_);

        // Language pack, input locale, time zone.
        for (bool (*stage)(BuildRun&) : {AddLanguagePack, SetInputLocale, SetTimeZone}) {
            if (!stage(run_)) continue;  // a skipped stage has no checkpoint or wait of its own
            if (run_.Checkpoint() || run_.failed) return Flow::Discard;
            Pause(500);
        }
        ExportWifiProfiles(run_);
        if (run_.failed) return Flow::Discard;

        // The servicing session.
        int result = Dism().OpenSession();
        if (result != kDismOk) {
            const std::wstring line =
                FormatText(Text(IDS_PIPE_FMT_ERR_OPEN_SESSION).c_str(), result, Dism().LastExitCode());
            BuildLog::LogLine(line);
            run_.Fail(line, kExitSessionOpenFailed);
            return Flow::Discard;
        }
        if (run_.Checkpoint()) return Flow::Discard;

        // Packages, then the image's configuration.
        AddPackages(run_);
        if (run_.canceled || run_.failed) return Flow::Discard;
        run_.LogAndShow(FormatText(Text(IDS_PIPE_FMT_CONFIGURING).c_str(), run_.ProjectName().c_str()));
        run_.Progress(30, 43);
        WriteFirstStartupFiles(run_);
        if (!CustomizeRegistry(run_) || run_.failed) return Flow::Discard;
        for (void (*stage)(BuildRun&) :
             {AddQFLauncher, AddCorvane, AddOstrane, AddBrindle, AddCoppice, AddVarnum, RunBuildScript}) {
            stage(run_);
            if (run_.failed) return Flow::Discard;
        }

        // Finalizing: the image's hives go back into their files.
        run_.LogAndShow(Text(IDS_PIPE_FINALIZING));
        run_.Progress(90, 49);
        UnloadImageHives(run_, run_.mountFolder);
        if (run_.Checkpoint()) return Flow::Discard;
        for (void (*stage)(BuildRun&) : {WriteSecondStartupFiles, WriteBuildTextAndMarkers, WriteWallpaperAndShutdown}) {
            stage(run_);
            if (run_.failed) return Flow::Discard;
        }
        if (run_.Checkpoint()) return Flow::Discard;
        Pause(500);
        run_.Progress(100, 50);

        // Drivers.
        AddImageDrivers(run_);
        run_.Progress(100, 55);
        if (run_.canceled || run_.failed) return Flow::Discard;

        // Recovery override and boot files.
        if (!run_.WinPE()) {
            WriteRecoveryOverride(run_);
            if (Config().buildType == kBuildBootMedia || Config().buildType == kBuildBootFile) {
                CopyBootFiles(run_);
                run_.Checkpoint();
                Pause(500);
            }
            if (run_.failed) return Flow::Discard;
        }

        // The last checkpoint and the optional pause.
        const bool canceled = run_.Checkpoint();
        if (Config().pauseBuild && !canceled) {
            run_.Show(Text(IDS_PIPE_BUILD_PAUSED));
            BuildLog::LogText(IDS_PIPE_BUILD_PAUSED);
            AskUser(run_, kStatusOk, Text(IDS_PIPE_PAUSED_CAPTION), Text(IDS_PIPE_PAUSED_MESSAGE));
            BuildLog::LogText(IDS_PIPE_BUILD_RESUMED);
            return SaveOrDiscard(true);
        }
        return SaveOrDiscard(!canceled);
    }

    // Version and architecture of the mounted image.
    void ReadImageFacts() {
        const std::wstring windows = run_.mountFolder + L"\\Windows";
        ReadFileVersion(windows + L"\\System32\\winpeshl.exe", run_.imageVersion, false);
        const DWORD attributes = ::GetFileAttributesW((windows + L"\\SysWOW64").c_str());
        run_.image64 = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        run_.imageSuffix = run_.image64 ? L"64" : L"";
        run_.architectureMatch = run_.image64 == Host().Is64BitWindows();
        const FileVersion& v = run_.imageVersion;
        BuildLog::LogLine(FormatText(Text(IDS_PIPE_FMT_IMAGE_ARCH).c_str(), run_.ImageName().c_str(),
                                     Text(run_.image64 ? IDS_ARCH_TEXT_X64 : IDS_ARCH_TEXT_X86).c_str(), v.major,
                                     v.minor, v.build, v.revision));
    }

    // Save or discard, unmount, optimise, deliver.
    Flow SaveOrDiscard(bool save) {
        if (save) {
            run_.LogAndShow(ImageText(IDS_PIPE_FMT_SAVING));
            int result = Dism().CommitImage(true);
            if (result != kDismOk) {
                BuildLog::LogLine(ImageNumbers(IDS_PIPE_FMT_ERR_SAVE, result, false));
                run_.LogDismOutput();
                run_.Fail(ImageText(IDS_PIPE_FMT_ERR_SAVE_TEXT), kExitSaveFailed);
            }
            run_.Show(Text(IDS_PIPE_PREPARING_UNMOUNT));
            for (int32_t position : PrepareUnmountPositions()) {
                run_.Progress(position, kNoOverall);
                Pause(100);
            }
        } else {
            ReleaseImageHives(run_);
            BuildLog::LogLine(ImageText(IDS_PIPE_FMT_NOT_SAVED));
            Dism().CommitImage(false);
        }
        if (Unmount() == Flow::Ended) return Flow::Ended;
        if (run_.canceled || run_.failed) {
            run_.Progress(100, kNoOverall);
            return Flow::End;
        }
        if (Optimize() == Flow::End) return Flow::End;
        Deliver();
        return Flow::End;
    }

    // The unmount, with its Retry/Cancel prompt and cleanup.
    Flow Unmount() {
        int retries = 0;
        for (;;) {
            run_.LogAndShow(ImageText(IDS_PIPE_FMT_UNMOUNTING));
            int result = Dism().UnmountImage();
            if (result == kDismOk) return Flow::Next;
            const std::wstring line = ImageNumbers(IDS_PIPE_FMT_ERR_UNMOUNT, result, false);
            BuildLog::LogLine(line);
            run_.LogDismOutput();
            const std::wstring message = ImageText(IDS_PIPE_FMT_UNMOUNT_MESSAGE) +
                                         Text(IDS_PIPE_UNMOUNT_MESSAGE_FOLDER) + run_.mountFolder +
                                         Text(IDS_PIPE_UNMOUNT_MESSAGE_END);
            if (AskUser(run_, kStatusRetryCancel, Text(IDS_PIPE_UNMOUNT_CAPTION), message) == IDCANCEL) {
                LogCanceled();
                return EndEarly(line, kExitUnmountCanceled);
            }
            BuildLog::LogText(IDS_PIPE_USER_RETRY);
            if (!CleanUpBeforeUnmountRetry(++retries)) continue;
            BuildLog::LogText(IDS_PIPE_PERFORMING_CLEANUP);
            DeleteTree(run_.mountFolder);
            result = Dism().CleanupMountPoints();
            if (result != kDismOk) Warn(Numbers(IDS_PIPE_FMT_WARN_CLEANUP, result, false), false);
            bool found = false;
            result = Dism().IsMounted(run_.mountFolder, found);
            if (result != kDismOk) {
                Warn(Numbers(IDS_PIPE_FMT_WARN_STALE_CHECK, result, true), true);
                continue;
            }
            if (!found) return Flow::Next;
        }
    }

    // The optional optimisation of the WIM.
    Flow Optimize() {
        if (!run_.optimize) return Flow::Next;
        run_.LogAndShow(Text(IDS_PIPE_OPTIMIZING));
        int result = Dism().OptimizeWim(run_.workingWim);
        if (result != kDismOk) {
            run_.warnings = true;
            BuildLog::LogLine(Numbers(IDS_PIPE_FMT_WARN_OPTIMIZE, result, false), 1, true);
            switch (OptimizeWarningDetail(result)) {
                case OptimizeDetail::OutputLines: run_.LogDismOutput(); break;
                case OptimizeDetail::TooOld: BuildLog::LogText(IDS_PIPE_OPTIMIZE_TOO_OLD, true); break;
                case OptimizeDetail::ManyImages: BuildLog::LogText(IDS_PIPE_OPTIMIZE_MANY_IMAGES, true); break;
                case OptimizeDetail::None: break;
            }
        }
        if (FileExists(run_.workingWim)) return Flow::Next;
        const std::wstring text = Text(IDS_PIPE_ERR_OPTIMIZE);
        BuildLog::LogLine(text);
        run_.failed = true;
        run_.failureText = text;
        run_.Progress(100, kNoOverall);
        return Flow::End;
    }

    // The finished WIM to where the build type delivers it.
    void Deliver() {
        const int type = Config().buildType;
        const bool cvw = type == kBuildCvwBootWim || type == kBuildCvwWinRE;
        if (type == kBuildModifyWinRE || cvw) WriteCvwDataStore(run_);
        if (run_.failed) return;
        if (!run_.WinPE()) {
            if (type == kBuildCvwBootWim) CopyCvwBootWim(run_);
            if (type == kBuildModifyWinRE || type == kBuildCvwWinRE) UpdateInstalledWinRE(run_);
            if (type == kBuildBootMedia || type == kBuildBootFile) {
                CheckMediaLayout(run_);
                if (!run_.failed) CopyToIsoSources();
            }
            if (run_.failed) return;
        }
        run_.Progress(98, 98);
        if (type == kBuildBootFile) CreateBootFile(run_);
        if (type == kBuildBootMedia) WritePresselConfig(run_);
        if (run_.failed) return;
        run_.Progress(100, 100);
        Pause(500);
    }

    // Boot media: the working WIM into the media tree.
    void CopyToIsoSources() {
        const std::wstring iso = Config().programFolder + L"\\ISO";
        const std::wstring target = iso + L"\\Sources\\boot.wim";
        ::CreateDirectoryW(iso.c_str(), nullptr);
        ::CreateDirectoryW((iso + L"\\Sources").c_str(), nullptr);
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (CopyFileWithProgress(run_.workingWim, target, run_.state, kBuildPhaseWimCopy, false)) return;
        const DWORD error = ::GetLastError();
        const std::wstring text = Text(IDS_PIPE_ERR_COPY_ISO);
        BuildLog::LogLine(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), text.c_str(), error));
        run_.Fail(text, kExitBuildCopyFailed);
    }

    // The end: the build folder goes, DISM shuts down, the final status.
    void End() {
        if (!run_.WinPE() && !run_.keepBuildFolder) DeleteTree(Config().programFolder + L"\\build");
        Dism().Shutdown();
        BuildLog::LogText(FinalStatusText(run_.canceled, run_.failed, run_.warnings));
        const int code = FinishedCode(run_.canceled, run_.failed);
        PostNote(run_.state, ProgressNote::Finished(code == 2 ? run_.failureText : Text(IDS_DONE), code));
    }

    BuildRun run_;
};

}  // namespace

int32_t AskUser(BuildRun& run, int32_t code, const std::wstring& caption, const std::wstring& message) {
    if (run.config.unattended) {
        ReplyCell().exchange(IDCANCEL);
        return IDCANCEL;
    }
    if (!AskThroughCell(run.state, code, QuestionText(caption, message))) return IDCANCEL;
    BuildLog::LogText(code == kStatusOk ? IDS_PIPE_PROMPT_CONTINUE : IDS_PIPE_PROMPT_RETRY_CANCEL);
    return WaitCell();
}

void BuildWorker(WorkerState& state) {
    Pipeline pipeline(state);
    pipeline.Run();
}

}  // namespace qf
