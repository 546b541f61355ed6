/*
 * Runs one extraction on a worker thread and reports to the dialog through posted notes. Work
 * checks the preconditions, starts DISM, attaches an ISO source to reach its install image, and
 * reads the index table when it is needed. Phase 0 ends there; phase 1 exports one index, asks at
 * a checkpoint, mounts the exported WIM, copies WinRE out and unmounts. Each step returns a
 * kExtract code and leaves its closing text in finishText_. The flags attached_ and dismUp_ and
 * the path workWim_ record what is still to be undone, so that Cleanup can follow an exit at any
 * step.
 */
#include "winre/ExtractionWorker.h"

#include <memory>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/FileTree.h"
#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "core/WinHandles.h"
#include "res/TextIds.h"
#include "process/OptionalFunctions.h"
#include "tools/DismSession.h"
#include "winre/ExtractionFiles.h"

namespace qf {
namespace {

constexpr int32_t kRetry = IDRETRY;
// The checkpoint reply that lets the run go on; Extract takes every other value as an abort.
constexpr int32_t kCheckpointGoOn = 1;

// State of a single run: nothing resets the fields, so each run needs a new object. The three
// references must outlive it.
class Extraction {
public:
    Extraction(WorkerState& state, ExtractionJob& job, ExtractionSystem& system)
        : state_(state), job_(job), sys_(system) {}

    // Cleanup comes before the Finished note, so whoever receives that note finds the clean-up
    // already attempted. The code is posted and returned unchanged, as Cleanup's own failures are
    // not reported.
    int Run() {
        int code = Work();
        Cleanup();
        PostNote(state_, ProgressNote::Finished(finishText_, code));
        return code;
    }

private:
    // Ends the operation with text as the finished note's; the same text is logged.
    int Fail(const std::wstring& text) {
        BuildLog::LogLine(text);
        finishText_ = text;
        return kExtractFailed;
    }

    int Aborted() {
        finishText_ = Text(IDS_EXT_ABORTED);
        BuildLog::LogLine(finishText_);
        return kExtractAborted;
    }

    void Status(const std::wstring& text) { PostNote(state_, ProgressNote::Status(text)); }
    void Detail(int32_t kind, const std::wstring& text) {
        PostNote(state_, std::make_unique<ProgressNote>(kind, text));
    }

    // The checks that need no clean-up come first. An exit before DISM is initialized leaves both
    // flags false and workWim_ empty, which makes Cleanup do almost nothing.
    int Work() {
        const bool extract = job_.phase == 1;
        BuildLog::LogLine(Text(extract ? IDS_EXT_LOG_START : IDS_EXT_LOG_GET_INDEXES));
        if (extract) PostNote(state_, ProgressNote::Progress(5, 100, kNoOverall, 0));
        if (!sys_.windows10OrLater) return Fail(Text(IDS_EXT_ERR_WINDOWS10));
        // Tested for a WIM source too, although only an ISO uses these pointers; past this line
        // they can be called without a null test.
        if (!sys_.disk.Complete()) return Fail(Text(IDS_EXT_ERR_FUNCTIONS));
        if (job_.source.empty()) return Fail(Text(IDS_EXT_ERR_NO_SOURCE));
        BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_SOURCE).c_str(), job_.source.c_str()));
        if (!sys_.files.exists(job_.source)) {
            // Fail is not used here because three different texts are wanted: the note shows the
            // path on a second line, the log has its own format, and the finished text is short.
            Detail(kExtractNoteError, Text(IDS_EXT_SOURCE_NOT_FOUND_LINE) + L"\r\n" + job_.source);
            BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_ERR_FILE_NOT_FOUND).c_str(), job_.source.c_str()));
            finishText_ = Text(IDS_EXT_ERR_SOURCE_NOT_FOUND);
            return kExtractFailed;
        }
        const bool isIso = !IsWimSource(job_.source);
        int init = sys_.dism.initialize();
        if (init != 0)
            return Fail(FormatText(Text(IDS_EXT_FMT_RESULT).c_str(), Text(IDS_EXT_ERR_DISM_INIT).c_str(), init));
        dismUp_ = true;

        // The image that DISM reads: the source itself, or for an ISO the path that AttachIso puts
        // here.
        std::wstring install = job_.source;
        if (isIso) {
            int code = AttachIso(install);
            if (code != kExtractSuccess) return code;
        }

        // Phase 1 reuses the table that phase 0 left in the job. An autoIndex of 0 means there is
        // no usable table yet, so it is read now.
        if (!extract || job_.table.autoIndex == 0) {
            int code = ReadIndexes(install);
            if (code != kExtractSuccess) return code;
        }
        if (!extract) {
            // Detached here and not left to Cleanup, because a failed detach must turn the result
            // into a failure and Cleanup ignores that result.
            if (!Detach()) return kExtractFailed;
            ShutDownDism();
            finishText_ = Text(IDS_EXT_INDEX_NAMES_COMPLETE);
            return kExtractIndexNames;
        }
        return Extract(install);
    }

    // Opens and attaches the ISO, then goes from its physical device path to a volume name and
    // from there to the install image. The detour is needed because the disk is attached without a
    // drive letter. On success install holds the image's path.
    int AttachIso(std::wstring& install) {
        Status(Text(IDS_EXT_MOUNTING_ISO));
        VirtualStorageType type{kStorageTypeIso, kStorageVendorMicrosoft};
        HANDLE raw = nullptr;
        DWORD result = sys_.disk.open(&type, job_.source.c_str(),
                                      kVirtualDiskAccessAttachRo | kVirtualDiskAccessGetInfo | kVirtualDiskAccessDetach,
                                      0, nullptr, &raw);
        if (result != ERROR_SUCCESS) return FailTwo(IDS_EXT_ERR_OPEN_ISO, result);
        // From here disk_ owns the handle, so the failure returns below need not close it.
        disk_.Reset(raw);
        result = sys_.disk.attach(disk_.Get(), nullptr, kAttachReadOnly | kAttachNoDriveLetter, 0, nullptr, nullptr);
        if (result != ERROR_SUCCESS) return FailTwo(IDS_EXT_ERR_ATTACH_ISO, result);
        // Set only after a successful attach, so an ISO that was merely opened is closed but not
        // detached.
        attached_ = true;
        std::wstring path(MAX_PATH, L'\0');
        // The call counts in bytes, the string in characters: 260 characters are 520 bytes. If it
        // asks for more, say 600 bytes, the buffer grows to 301 characters, one more than asked,
        // and the call is repeated once.
        ULONG bytes = static_cast<ULONG>(path.size() * sizeof(wchar_t));
        result = sys_.disk.path(disk_.Get(), &bytes, path.data());
        if (result == ERROR_INSUFFICIENT_BUFFER && bytes > path.size() * sizeof(wchar_t)) {
            path.assign(bytes / sizeof(wchar_t) + 1, L'\0');
            bytes = static_cast<ULONG>(path.size() * sizeof(wchar_t));
            result = sys_.disk.path(disk_.Get(), &bytes, path.data());
        }
        if (result != ERROR_SUCCESS) return FailTwo(IDS_EXT_ERR_PHYSICAL_PATH, result);
        // The string is still padded with null characters to its full size. Without the cut,
        // back() would see one of them and the backslash would land behind the terminator.
        path.resize(wcsnlen(path.c_str(), path.size()));
        // GetVolumeNameForVolumeMountPointW accepts a path only with a trailing backslash.
        if (path.empty() || path.back() != L'\\') path += L'\\';
        wchar_t volume[MAX_PATH + 1] = {};
        if (!sys_.disk.volumeName(path.c_str(), volume, MAX_PATH)) {
            DWORD error = ::GetLastError();
            return Fail(FormatText(Text(IDS_EXT_FMT_CODE).c_str(), Text(IDS_EXT_ERR_VOLUME).c_str(), error));
        }
        std::wstring volumeName = volume;
        if (volumeName.empty() || volumeName.back() != L'\\') volumeName += L'\\';
        BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_VOLUME).c_str(), volumeName.c_str()));
        // install.wim is preferred; install.esd is tried only when that is absent.
        install = BelowVolume(volumeName, L"sources\\install.wim");
        if (!sys_.files.exists(install)) {
            install = BelowVolume(volumeName, L"sources\\install.esd");
            if (!sys_.files.exists(install)) return Fail(Text(IDS_EXT_ERR_NO_INSTALL_WIM));
        }
        return kExtractSuccess;
    }

    // The virtual disk functions return their error, so the thread's last error is shown only as a
    // second code. It is read first, before the text calls can change it.
    int FailTwo(unsigned text, DWORD result) {
        DWORD error = ::GetLastError();
        return Fail(FormatText(Text(IDS_EXT_FMT_TWO_CODES).c_str(), Text(text).c_str(), result, error));
    }

    // DISM's exit code is asked for only when the result is 9; with other results the message
    // shows 0 in its place. As in FailTwo, the last error is saved before anything else runs.
    int DismFailure(unsigned text, int result) {
        DWORD error = ::GetLastError();
        uint32_t exit = result == 9 ? sys_.dism.lastExitCode() : 0;
        return Fail(FormatText(Text(IDS_EXT_FMT_DISM_FAILURE).c_str(), Text(text).c_str(), result, exit, error));
    }

    // Fills job_.table, which is also how phase 0 hands the names back. A listing without a usable
    // index is a failure, and its message carries the number of entries that were parsed.
    int ReadIndexes(const std::wstring& install) {
        std::vector<std::wstring> lines;
        int result = sys_.dism.listIndexes(install, lines);
        if (result != 0) return DismFailure(IDS_EXT_ERR_READ_INDEXES, result);
        job_.table = ParseIndexTable(lines);
        if (job_.table.autoIndex == 0)
            return Fail(FormatText(Text(IDS_EXT_FMT_CODE).c_str(), Text(IDS_EXT_ERR_NO_INDEX).c_str(),
                                   static_cast<unsigned>(job_.table.entries.size())));
        return kExtractSuccess;
    }

    // Detaches an attached ISO; false (logged, the finished text set) when that failed.
    bool Detach() {
        if (!attached_) return true;
        // Cleared before the call, so that Cleanup does not try a second time after a failure. The
        // handle is closed either way.
        attached_ = false;
        DWORD result = sys_.disk.detach(disk_.Get(), 0, 0);
        disk_.Reset();
        if (result == ERROR_SUCCESS) return true;
        Fail(FormatText(Text(IDS_EXT_FMT_CODE).c_str(), Text(IDS_EXT_ERR_DETACH).c_str(), result));
        return false;
    }

    void ShutDownDism() {
        if (!dismUp_) return;
        dismUp_ = false;
        sys_.dism.shutdown();
    }

    // Every path out: nothing left attached, DISM shut down, no work WIM.
    void Cleanup() {
        // Detaching needs the open handle, so it comes before the reset. This is the path for
        // exits between the attach and the regular Detach.
        if (attached_) {
            sys_.disk.detach(disk_.Get(), 0, 0);
            attached_ = false;
        }
        disk_.Reset();
        if (!workWim_.empty()) {
            ::SetFileAttributesW(workWim_.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(workWim_.c_str());
        }
        ShutDownDism();
    }

    int Extract(const std::wstring& install) {
        int32_t index = job_.table.autoIndex;
        // Positions count from 1, and the index is taken from the entry: with entries of index 1,
        // 3 and 6, position 2 gives index 3. Position 0, or one past the end of the table, falls
        // back to autoIndex.
        if (job_.chosenPosition > 0 && static_cast<size_t>(job_.chosenPosition) <= job_.table.entries.size())
            index = job_.table.entries[static_cast<size_t>(job_.chosenPosition - 1)].index;
        const IndexEntry* entry = job_.table.Find(index);
        // Find may return null; the name is then empty and the run goes on with the index alone.
        const std::wstring name = entry ? entry->name : std::wstring();

        uint64_t freeBytes = 0, imageBytes = 0;
        DWORD spaceError = 0;
        bool spaceKnown = sys_.files.freeSpace(job_.workFolder, freeBytes, spaceError);
        bool sizeKnown = sys_.files.size(install, imageBytes);
        // The message has room for one code. The free-space query's comes first, and the size
        // query's is used only when that one is 0.
        if (!sizeKnown && spaceError == 0) spaceError = ::GetLastError();
        // Twice the image, in 64 bits; a failed query counts as too little.
        if (!spaceKnown || !sizeKnown || imageBytes > UINT64_MAX / 2 || freeBytes <= imageBytes * 2)
            return Fail(FormatText(Text(IDS_EXT_FMT_CODE).c_str(), Text(IDS_EXT_ERR_FREE_SPACE).c_str(), spaceError));

        Status(Text(IDS_EXT_EXPORTING));
        BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_EXPORTING_LOG).c_str(), Text(IDS_EXT_EXPORTING).c_str(), index,
                                     name.c_str()));
        const std::wstring workFolder = job_.workFolder + L"\\Extract_WinRE";
        ::CreateDirectoryW(workFolder.c_str(), nullptr);
        // Set before the export starts, so that Cleanup also removes a half-written file. A WIM
        // left by an earlier run is deleted first, with its attributes reset because a read-only
        // file would refuse deletion.
        workWim_ = workFolder + L"\\windows.wim";
        ::SetFileAttributesW(workWim_.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(workWim_.c_str());
        int result = sys_.dism.exportImage(install, index, workWim_);
        // A cancel stops DISM's export: that is the user's abort, not a failure.
        if (result != 0 && state_.CancelRequested()) return Aborted();
        if (result != 0) return DismFailure(IDS_EXT_ERR_EXPORT, result);
        Detail(kExtractNoteInformation, Text(IDS_EXT_EXPORTED));
        // The export has put all that is needed into the work WIM, so the ISO is released before
        // the checkpoint can wait for the user.
        if (!Detach()) return kExtractFailed;

        // The worker blocks until the dialog answers. The cancel flag is tested again afterwards,
        // since it may have been set during the wait. Beyond this point the flag is no longer
        // consulted here; only the Cancel answer to a retry question stops the work early.
        Ask(state_, std::make_unique<ReplyRequest>(kExtractCheckpoint, std::wstring()), kCheckpointMarker);
        int32_t reply = WaitAnswer(state_);
        if (reply != kCheckpointGoOn || state_.CancelRequested()) return Aborted();
        PostNote(state_, std::make_unique<ProgressNote>(kExtractNoteControl, Text(IDS_EXT_DISABLE_CANCEL), 1));

        const std::wstring mount = workFolder + L"\\mount";
        // Must precede both the creation of the folder and the mount, because the clean-up may
        // delete the whole folder. Trouble here does not stop the run; it only turns a later
        // success into kExtractWarnings.
        bool warnings = !CleanStaleMount(mount);
        const std::wstring windows = Text(IDS_EXT_WINDOWS);
        Status(FormatText(Text(IDS_EXT_FMT_MOUNTING).c_str(), windows.c_str()));
        ::CreateDirectoryW(mount.c_str(), nullptr);
        ::SetFileAttributesW(workWim_.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Repeats until the mount succeeds or the user gives up. Giving up returns at once, as
        // there is no mount to undo, and Cleanup removes the work WIM.
        for (;;) {
            result = sys_.dism.mountReadOnly(workWim_, mount);
            if (result == 0) break;
            BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_ERR_MOUNT).c_str(), windows.c_str(), result,
                                         sys_.dism.lastExitCode()));
            if (!AskRetry(IDS_EXT_FMT_ASK_MOUNT, IDS_EXT_CAPTION_MOUNT, mount)) {
                finishText_ = Text(IDS_EXT_FAILED);
                return kExtractFailed;
            }
        }
        Detail(kExtractNoteInformation, Text(IDS_EXT_MOUNTED));
        Status(Text(IDS_EXT_EXTRACTING));

        // Kept in a variable instead of returned: the image is mounted now and has to be unmounted
        // whether the copy worked or not.
        bool failed = !CopyWinRE(mount, index, name);

        Status(FormatText(Text(IDS_EXT_FMT_UNMOUNTING).c_str(), windows.c_str()));
        for (;;) {
            result = sys_.dism.unmountDiscarding(mount);
            if (result == 0) break;
            BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_ERR_UNMOUNT).c_str(), windows.c_str(), result,
                                         sys_.dism.lastExitCode()));
            if (!AskRetry(IDS_EXT_FMT_ASK_UNMOUNT, IDS_EXT_CAPTION_UNMOUNT, mount)) {
                // A last attempt after the user gave up. Its result is ignored because the run
                // counts as failed anyway, even if the copy was made.
                CleanStaleMount(mount);
                failed = true;
                break;
            }
        }
        ::SetFileAttributesW(workWim_.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(workWim_.c_str());
        // Tells Cleanup that the file has been dealt with.
        workWim_.clear();
        // result still holds the last unmount's outcome, so the note is left out when the user
        // gave up.
        if (result == 0) Detail(kExtractNoteInformation, Text(IDS_EXT_UNMOUNTED));
        ShutDownDism();

        // Tested before warnings, so a failure outranks a warning from the stale mount.
        if (failed) {
            finishText_ = Text(IDS_EXT_FAILED);
            BuildLog::LogLine(finishText_);
            return kExtractFailed;
        }
        if (warnings) {
            finishText_ = Text(IDS_EXT_WARNINGS);
            BuildLog::LogLine(finishText_);
            return kExtractWarnings;
        }
        Detail(kExtractNoteInformation, Text(IDS_EXT_LOCATION) + L" " + job_.extractedPath);
        finishText_ = Text(IDS_EXT_SUCCESS);
        BuildLog::LogLine(finishText_);
        return kExtractSuccess;
    }

    // A Retry/Cancel question; true for Retry.
    bool AskRetry(unsigned message, unsigned caption, const std::wstring& mount) {
        std::wstring text = FormatText(Text(message).c_str(), Text(IDS_EXT_WINDOWS).c_str(), mount.c_str());
        Ask(state_, std::make_unique<ReplyRequest>(kExtractRetryCancel, text, Text(caption)), kRetryCancelMarker);
        BuildLog::LogLine(Text(IDS_EXT_USER_PROMPT));
        // Any answer other than IDRETRY counts as Cancel.
        if (WaitAnswer(state_) == kRetry) {
            BuildLog::LogLine(Text(IDS_EXT_USER_RETRY));
            return true;
        }
        BuildLog::LogLine(Text(IDS_EXT_USER_CANCEL));
        return false;
    }

    // Unmounts whatever is left mounted at the folder; false when a warning was logged.
    bool CleanStaleMount(const std::wstring& mount) {
        bool clean = true;
        bool found = false;
        // If this query fails, nothing is touched, as it is unknown whether the folder is in use.
        // Once a mount is found, each later step runs even when the one before it failed, and any
        // failure makes the result false.
        int result = sys_.dism.isMounted(mount, found);
        if (result != 0) {
            Warning(FormatText(Text(IDS_EXT_FMT_WARN_STALE_CHECK).c_str(), result, sys_.dism.lastExitCode()));
            return false;
        }
        if (!found) return true;
        BuildLog::LogLine(FormatText(Text(IDS_EXT_FMT_MOUNT_IN_USE).c_str(), mount.c_str()));
        BuildLog::LogLine(Text(IDS_EXT_PERFORMING_CLEANUP));
        result = sys_.dism.unmountDiscarding(mount);
        if (result != 0) {
            Warning(FormatText(Text(IDS_EXT_FMT_WARN_STALE_UNMOUNT).c_str(), result, sys_.dism.lastExitCode()));
            clean = false;
        }
        DeleteTree(mount);
        result = sys_.dism.cleanupMountPoints();
        if (result != 0) {
            Warning(FormatText(Text(IDS_EXT_FMT_WARN_CLEANUP).c_str(), result, sys_.dism.lastExitCode()));
            clean = false;
        }
        return clean;
    }

    void Warning(const std::wstring& text) {
        BuildLog::LogLine(text);
        Detail(kExtractNoteWarning, text);
    }

    bool CopyWinRE(const std::wstring& mount, int32_t index, const std::wstring& name) {
        const std::wstring source = mount + L"\\windows\\system32\\recovery\\winre.wim";
        const std::wstring folder = job_.programFolder + L"\\Extract_WinRE";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        WimInfo info;
        // Not fatal when it fails: infoRead tells the naming rule whether info can be used. A
        // missing winre.wim is reported separately below.
        bool infoRead = sys_.dism.wimInfo(source, info) == 0;
        std::wstring base = ExtractedBaseName(job_.programFolder, infoRead, info, index, name);
        std::wstring target = ExtractedFileName(base, [](const std::wstring& p) { return FileExists(p); });
        if (!sys_.files.exists(source)) {
            Detail(kExtractNoteError, Text(IDS_EXT_ERR_NO_WINRE));
            BuildLog::LogLine(Text(IDS_EXT_ERR_NO_WINRE));
            return false;
        }
        // A hidden or system target (suffix 99 taken again) would refuse the copy.
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        sys_.files.copy(source, target);
        if (!FileExists(target)) {
            Detail(kExtractNoteError, Text(IDS_EXT_ERR_COPY));
            BuildLog::LogLine(Text(IDS_EXT_ERR_COPY));
            return false;
        }
        // WinRE on Windows media is hidden and system; a hidden copy would not
        // show in the file dialogs that pick it later.
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        const std::wstring details = DetailsFileName(target);
        WriteBuildText(details, DetailsText(target, job_.source, index, name, info, Text));
        ::SetFileAttributesW(details.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Set only once the target exists, since the dialog takes the location of the copy from
        // here.
        job_.extractedPath = target;
        Detail(kExtractNoteInformation, Text(IDS_EXT_EXTRACTED));
        return true;
    }

    WorkerState& state_;
    ExtractionJob& job_;
    ExtractionSystem& sys_;
    UniqueHandle disk_;
    // True from a successful attach until the detach is attempted.
    bool attached_ = false;
    bool dismUp_ = false;
    std::wstring workWim_;  // set once the export may have written it
    // Every exit of Work sets this before returning, and Run posts it.
    std::wstring finishText_;
};

}  // namespace

// The casts change only the type, so a function the system lacks stays null and is caught by
// Complete() in Work.
VirtualDiskCalls SystemVirtualDiskCalls() {
    const OptionalFunctions& f = Optional();
    VirtualDiskCalls calls;
    calls.open = reinterpret_cast<VirtualDiskCalls::OpenFn>(reinterpret_cast<void*>(f.openVirtualDisk));
    calls.attach = reinterpret_cast<VirtualDiskCalls::AttachFn>(reinterpret_cast<void*>(f.attachVirtualDisk));
    calls.path = reinterpret_cast<VirtualDiskCalls::PathFn>(reinterpret_cast<void*>(f.getVirtualDiskPhysicalPath));
    calls.detach = reinterpret_cast<VirtualDiskCalls::DetachFn>(reinterpret_cast<void*>(f.detachVirtualDisk));
    calls.volumeName = ::GetVolumeNameForVolumeMountPointW;
    return calls;
}

int RunExtraction(WorkerState& state, ExtractionJob& job, ExtractionSystem& system) {
    return Extraction(state, job, system).Run();
}

void ExtractionWorker(WorkerState& state) {
    auto* job = static_cast<ExtractionJob*>(state.parameter);
    if (job == nullptr) {
        // Posted even without a job, so that the dialog still gets its finished note.
        PostNote(state, ProgressNote::Finished(Text(IDS_EXT_FAILED), kExtractFailed));
        return;
    }
    if (job->system != nullptr) {
        RunExtraction(state, *job, *job->system);
        return;
    }
    // Declared before the system built on it, and therefore destroyed after it. The returned code
    // is dropped because the Finished note already carries it.
    DismSession dism(&state);
    ExtractionSystem system = RealExtractionSystem(dism);
    RunExtraction(state, *job, system);
}

}  // namespace qf
