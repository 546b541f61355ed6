/*
 * Swaps the installed WinRE image for another WIM in one fixed sequence: check both files, check
 * the space, copy the installed file aside, delete it, copy the source in, compare, then drop the
 * safety copy and remove the customization. Every way out of the run posts one finished note, so
 * the window hears exactly one ending. Before the installed file is deleted, a failure only needs
 * its attributes set back; after that, failures go through the put-back path. The image files are
 * handled through the given FileOperations, while ReAgent.xml is edited in place with direct
 * Windows calls.
 */
#include "winre/WinRERestore.h"

#include <windows.h>

#include "build/BuildConfig.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "winre/ReAgentRules.h"
#include "winre/WinREUpdate.h"

namespace qf {
namespace {

class Restore {
public:
    Restore(WorkerState& state, const BuildConfig& config, const FileOperations& ops)
        : state_(state), config_(config), ops_(ops) {}

    void Run(uint32_t pauseMs) {
        const std::wstring title = Text(IDS_RST_RESTORING);
        BuildLog::LogLine(title + FormatText(Text(IDS_RST_FMT_CHOICE).c_str(), config_.useSelectedWim ? 1 : 0,
                                             config_.allowUserWimReplaceWinRE ? 1 : 0));
        Show(title);
        Progress(50, 5);

        const std::wstring installed = InstalledWinREPath(config_);
        // Both flags must be set for the user's WIM to be used. With useSelectedWim on but
        // allowUserWimReplaceWinRE off, for example, the program's own backup is restored.
        const std::wstring source = config_.useSelectedWim && config_.allowUserWimReplaceWinRE
                                        ? config_.selectedWim
                                        : config_.programFolder + L"\\WinRE_Backup\\winre.wim";
        const std::wstring kept = config_.programFolder + L"\\WinRE_Backup\\__backup_winre.wim";
        const uint32_t attributes = config_.winreAttributes;
        if (!ops_.exists(installed))
            return Error(FormatText(Text(IDS_RST_FMT_ERR_INSTALLED_MISSING).c_str(), config_.winreFileName.c_str()));
        Progress(100, 10);
        if (!ops_.exists(source)) return Error(Text(IDS_RST_ERR_SOURCE_MISSING));

        Show(title);
        Progress(0, 10);
        // Windows refuses to delete a read-only file, so the attributes are cleared before the
        // work starts. The exits below put the configured ones back.
        ops_.setAttributes(installed, kNormalAttributes);
        const SpaceFacts space = ReadSpaceFacts(ops_, installed, source, config_.winreFolder);
        const SpaceVerdict verdict = RestoreSpace(space.installed, space.source, space.free);
        // Unknown space stops the restore just as low space does. Nothing has been moved yet, so
        // resetting the attributes undoes the whole run so far.
        if (verdict != SpaceVerdict::Enough) {
            ops_.setAttributes(installed, attributes);
            return Error(Text(verdict == SpaceVerdict::Unknown ? IDS_RST_ERR_SPACE_UNKNOWN : IDS_RST_ERR_SPACE_LOW));
        }

        // NB: the installed file goes only once its safety copy exists.
        uint32_t error = 0;
        // A safety copy left by an earlier run may be read-only or hidden, which can make
        // overwriting it fail.
        ops_.setAttributes(kept, kNormalAttributes);
        // If this copy fails, the installed file is still whole, so only the partial safety copy
        // is removed.
        if (!ops_.copy(installed, kept, state_, kRestorePhaseCopy, error)) {
            ops_.remove(kept);
            ops_.setAttributes(installed, attributes);
            return Error(CodeText(IDS_UPD_ERR_COPY_BACKUP, error));
        }
        ops_.remove(installed);
        // A restore that fails from here leaves the CVW WinRE mode to rebuild.
        DeleteMatching(ops_, config_.winreFolder, L"CVW_WinRE_Data*.*");

        // The installed path now holds nothing or a partial file, so failures from here on must
        // bring the safety copy back and not merely report.
        if (!ops_.copy(source, installed, state_, kRestorePhaseCopy, error))
            return FailAndPutBack(CodeText(IDS_RST_ERR_COPY, error), kept, installed);
        BuildLog::LogText(IDS_RST_COPY_SUCCESSFUL);
        Show(Text(IDS_RST_VERIFYING));
        if (!ops_.equal(source, installed, &state_, kRestorePhaseCompare))
            return FailAndPutBack(Text(IDS_RST_ERR_COMPARE), kept, installed);
        BuildLog::LogText(IDS_RST_VERIFIED);
        // The safety copy goes only after the comparison has passed; until then it is what a
        // failure would restore from.
        ops_.remove(kept);
        ops_.setAttributes(installed, attributes);

        // The new image is already in place, so problems in this step are only logged and the run
        // still ends with code 0.
        RemoveCustomization();
        PostNote(state_, ProgressNote::Progress(100, 100, 100));
        Show(Text(IDS_RST_COMPLETE));
        ::Sleep(pauseMs);
        BuildLog::LogText(IDS_RST_COMPLETED);
        PostNote(state_, ProgressNote::Finished(Text(IDS_RST_COMPLETE), 0));
    }

private:
    void Show(const std::wstring& text) { PostNote(state_, ProgressNote::Status(text)); }
    // Position is the current step's share of 100 and overall is the share of the whole run, so
    // Progress(50, 5) means half of this step but 5 overall.
    void Progress(int32_t position, int32_t overall) {
        PostNote(state_, ProgressNote::Progress(position, 100, overall));
    }
    std::wstring CodeText(UINT text, uint32_t error) {
        return FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(text).c_str(), error);
    }
    // Ends the run but undoes nothing: callers set the attributes back first and return at once,
    // so that no second finished note follows.
    void Error(const std::wstring& text) {
        BuildLog::LogLine(text);
        PostNote(state_, ProgressNote::Finished(text, 2));
    }

    // A failure after the installed file was removed: the previous file
    // goes back with its attributes. When even that fails, the error shown
    // names the kept copy, the machine's only WinRE now.
    void FailAndPutBack(const std::wstring& text, const std::wstring& kept, const std::wstring& installed) {
        // The log keeps the original cause, because the text shown may be replaced by the one
        // about the failed put-back.
        BuildLog::LogLine(text);
        const bool back = PutBackInstalledFile(ops_, state_, kept, installed);
        if (ops_.exists(installed)) ops_.setAttributes(installed, config_.winreAttributes);
        const std::wstring shown =
            back ? text : FormatText(Text(IDS_UPD_FMT_ERR_PUT_BACK).c_str(), kept.c_str());
        PostNote(state_, ProgressNote::Finished(shown, 2));
    }

    void RemoveCustomization() {
        const std::wstring file = config_.winreFolder + L"\\ReCustomization.xml";
        // Stays false when the file is missing, cannot be read or lacks the marker. In each case
        // nothing is deleted and neither ReAgent.xml is touched.
        bool ours = false;
        if (ops_.exists(file)) {
            BuildLog::LogText(IDS_RST_REMOVING_CUSTOMIZATION);
            Show(Text(IDS_RST_REMOVING_CUSTOMIZATION));
            std::string bytes;
            DWORD error = 0;
            ours = ReadFileBytes(file, bytes, error) && MentionsCorvane(bytes);
        }
        if (!ours) {
            BuildLog::LogText(IDS_RST_CUSTOMIZATION_NOT_FOUND);
            return;
        }
        ops_.setAttributes(file, kNormalAttributes);
        ops_.remove(file);
        if (!ResetReAgentOemTool(config_.winreFolder)) BuildLog::LogText(IDS_RST_WARN_WINRE_REAGENT);
        {
            // The overload that is given its file operations does not turn redirection off, so
            // this block does so itself to reach the real System32.
            RedirectionOff redirectionOff;
            const std::wstring recovery = config_.windowsFolder + L"\\System32\\Recovery";
            const std::wstring windowsFile = recovery + L"\\ReCustomization.xml";
            if (ops_.exists(windowsFile)) {
                ops_.setAttributes(windowsFile, kNormalAttributes);
                ops_.remove(windowsFile);
            }
            if (!ResetReAgentOemTool(recovery)) BuildLog::LogText(IDS_RST_WARN_WINDOWS_REAGENT);
        }
        BuildLog::LogText(IDS_RST_CUSTOMIZATION_REMOVED);
    }

    // Only references are held, so the caller's objects must outlive the run; the object itself
    // lives for a single call.
    WorkerState& state_;
    const BuildConfig& config_;
    const FileOperations& ops_;
};

}  // namespace

void RestoreInstalledWinRE(WorkerState& state, const BuildConfig& config, const FileOperations& ops, uint32_t pauseMs) {
    Restore(state, config, ops).Run(pauseMs);
}

void RestoreInstalledWinRE(WorkerState& state) {
    // The installed WinRE may sit below System32 (a disabled WinRE), which a
    // 32-bit program would otherwise see as SysWOW64.
    RedirectionOff redirectionOff;
    RestoreInstalledWinRE(state, PrimaryBuildConfig(), SystemFileOperations(), 1000);
}

bool ResetReAgentOemTool(const std::wstring& folder) {
    const std::wstring path = folder + L"\\ReAgent.xml";
    // A refused attribute change is fatal only when the file is absent. An existing file still
    // gets its chance at the open below.
    if (!::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) && !FileExists(path)) return false;
    // Others may read the file during the edit, but nobody else can open it for writing.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // One byte more than the limit tells a file read whole from a longer one.
    std::string bytes(kReAgentMaxBytes + 1, '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return true;
    if (read > kReAgentMaxBytes) return true;
    bytes.resize(read);
    if (!ResetOemToolState(bytes)) return true;
    DWORD written = 0;
    // The text is written over the old one from the start and the file is not cut to length, so
    // this counts on the reset keeping the length: a shorter text would leave old bytes at the
    // end.
    if (::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == 0)
        ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return true;
}

}  // namespace qf
