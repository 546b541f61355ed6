#include "modes/CvwBackup.h"

#include <windows.h>

#include "build/BuildConfig.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "discovery/InstalledWinRE.h"
#include "modes/CvwSettings.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "winre/WinREUpdate.h"

namespace qf {
namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One operation on one mode's backup.
class CvwBackupRun {
public:
    CvwBackupRun(int buildType, WorkerState* state, const CvwSettings& settings, const CvwBackupPlace& place,
                 const FileOperations& ops)
        : bootWim_(buildType == 4), state_(state != nullptr ? *state : quiet_), settings_(settings), place_(place),
          ops_(ops) {}

    bool Backup() {
        BuildLog::LogLine(FormatText(Text(IDS_CVWB_FMT_BACKING_UP).c_str(), ModeName().c_str()));
        std::wstring sub;
        if (!BackupFolderUsable(sub)) return false;
        ::CreateDirectoryW(sub.c_str(), nullptr);
        if (sub.size() > kCvwMaxPath || !IsFolder(sub)) return Error(Text(IDS_CVWB_ERR_SUBFOLDER));
        // Each subfolder holds only its own mode's files.
        for (const wchar_t* name : {L"boot.wim", L"winre.wim", L"QFWinRE.txt"}) Delete(sub + L"\\" + name);
        DeleteMatching(ops_, sub, L"CVW_BootWIM_Data*.*");
        DeleteMatching(ops_, sub, L"CVW_WinRE_Data*.*");

        const std::wstring source = bootWim_ ? BootWimFolder() + L"\\boot.wim" : InstalledPath();
        const std::wstring target = sub + (bootWim_ ? L"\\boot.wim" : L"\\winre.wim");
        Show(IDS_CVWB_BACKING_UP_FILE);
        if (!CopyWhole(source, target, 0)) return Error(Coded(IDS_CVWB_ERR_BACKUP, 1));
        ops_.setAttributes(target, kNormalAttributes);
        if (!SameSize(source, target)) {
            Delete(target);
            return Error(Coded(IDS_CVWB_ERR_BACKUP, 2));
        }
        if (settings_.verifyBackup) {
            Show(IDS_CVWB_VERIFYING_BACKUP);
            if (!ops_.equal(source, target, &state_, 0)) {
                Delete(target);
                return Error(Text(IDS_CVWB_ERR_BACKUP_COMPARE));
            }
        }
        if (bootWim_) CopyWhole(BootWimFolder() + L"\\QFWinRE.txt", sub + L"\\QFWinRE.txt", 0);
        BuildLog::LogText(IDS_CVWB_BACKUP_COMPLETED);
        if (!place_.hostBelow62) return true;
        const std::wstring store = StoreName();
        const std::wstring from = (bootWim_ ? BootWimFolder() : place_.winreFolder) + L"\\" + store;
        if (!CopyWhole(from, sub + L"\\" + store, 0)) return Error(Text(IDS_CVWB_ERR_BACKUP_DATA));
        return true;
    }

    bool Restore() {
        BuildLog::LogLine(FormatText(Text(IDS_CVWB_FMT_RESTORING).c_str(), ModeName().c_str()));
        std::wstring sub;
        if (!BackupFolderUsable(sub)) return false;
        if (sub.size() > kCvwMaxPath || !IsFolder(sub)) return Error(Text(IDS_CVWB_ERR_NO_SUBFOLDER));

        std::wstring source, target;
        const std::wstring safety = sub + L"\\backup_winre.wim";
        if (bootWim_) {
            ::CreateDirectoryW(BootWimFolder().c_str(), nullptr);
            Delete(BootWimFolder() + L"\\boot.wim");
            Delete(BootWimFolder() + L"\\QFWinRE.txt");
            DeleteMatching(ops_, BootWimFolder(), L"CVW_BootWIM_Data*.*");
            source = sub + L"\\boot.wim";
            target = BootWimFolder() + L"\\boot.wim";
        } else {
            DeleteMatching(ops_, place_.winreFolder, L"CVW_WinRE_Data*.*");
            source = sub + L"\\winre.wim";
            target = InstalledPath();
            if (!KeepInstalledFile(source, target, safety)) return false;
        }
        Show(IDS_CVWB_RESTORING_FILE);
        auto undo = [&](const std::wstring& line) {
            BuildLog::LogLine(line);
            Delete(target);
            if (!bootWim_) PutBack(safety, target);
            return false;
        };
        if (!CopyWhole(source, target, kCvwRestorePhaseCopy)) return undo(Coded(IDS_CVWB_ERR_RESTORE, 1));
        if (!SameSize(source, target)) return undo(Coded(IDS_CVWB_ERR_RESTORE, 2));
        if (settings_.verifyRestore) {
            Show(IDS_CVWB_VERIFYING_RESTORE);
            if (!ops_.equal(source, target, &state_, kCvwRestorePhaseCompare))
                return undo(Text(IDS_CVWB_ERR_RESTORE_COMPARE));
        }
        if (bootWim_) {
            CopyWhole(sub + L"\\QFWinRE.txt", BootWimFolder() + L"\\QFWinRE.txt", 0);
        } else {
            ops_.setAttributes(target, place_.winreAttributes);
            ops_.remove(safety);
        }
        BuildLog::LogText(IDS_CVWB_RESTORE_COMPLETED);
        if (!place_.hostBelow62) return true;
        const std::wstring store = StoreName();
        const std::wstring to = (bootWim_ ? BootWimFolder() : place_.winreFolder) + L"\\" + store;
        if (!CopyWhole(sub + L"\\" + store, to, 0)) return Error(Text(IDS_CVWB_ERR_RESTORE_DATA));
        return true;
    }

private:
    std::wstring ModeName() const { return Text(bootWim_ ? IDS_CVW_BOOTWIM_NAME : IDS_CVW_WINRE_NAME); }
    std::wstring StoreName() const { return bootWim_ ? L"CVW_BootWIM_Data" : L"CVW_WinRE_Data"; }
    std::wstring BootWimFolder() const { return place_.programFolder + L"\\" + place_.bootWimFolderName; }
    std::wstring InstalledPath() const { return place_.winreFolder + L"\\" + place_.winreFileName; }

    bool Error(const std::wstring& line) {
        BuildLog::LogLine(line);
        return false;
    }
    std::wstring Coded(UINT text, uint32_t code) {
        return FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(text).c_str(), code);
    }
    void Show(UINT text) { PostNote(state_, ProgressNote::Status(Text(text))); }
    void Delete(const std::wstring& path) {
        ops_.setAttributes(path, kNormalAttributes);
        ops_.remove(path);
    }

    bool BackupFolderUsable(std::wstring& sub) {
        if (settings_.backupFolder.empty()) return Error(Text(IDS_CVWB_ERR_FOLDER_MISSING));
        if (!IsFolder(settings_.backupFolder)) return Error(Text(IDS_CVWB_ERR_FOLDER_INVALID));
        sub = settings_.backupFolder + (bootWim_ ? L"\\CVW_BootWIM_Backup" : L"\\CVW_WinRE_Backup");
        return true;
    }

    // A copy that exists afterwards; a path too long for the program's
    // buffers is never cut to a shorter one, it fails.
    bool CopyWhole(const std::wstring& source, const std::wstring& target, int32_t stage) {
        if (source.size() > kCvwMaxPath || target.size() > kCvwMaxPath) return false;
        uint32_t error = 0;
        return ops_.copy(source, target, state_, stage, error) && ops_.exists(target);
    }

    bool SameSize(const std::wstring& a, const std::wstring& b) {
        uint64_t sizeA = 0, sizeB = 0;
        return ops_.size(a, sizeA) && ops_.size(b, sizeB) && sizeA == sizeB;
    }

    // The installed WinRE moved aside into the safety copy, after the space
    // rule of the WinRE update. NB: it is deleted only once the safety copy
    // exists whole; otherwise the machine would lose its WinRE.
    bool KeepInstalledFile(const std::wstring& source, const std::wstring& installed, const std::wstring& safety) {
        const SpaceFacts space = ReadSpaceFacts(ops_, installed, source, place_.winreFolder);
        switch (ReplacementSpace(space.installed, space.source, space.free)) {
            case SpaceVerdict::Unknown: return Error(Text(IDS_UPD_ERR_SPACE_UNKNOWN));
            case SpaceVerdict::TooLittle: return Error(Text(IDS_UPD_ERR_SPACE_LOW));
            case SpaceVerdict::Enough: break;
        }
        ops_.setAttributes(installed, kNormalAttributes);
        Delete(safety);
        if (!CopyWhole(installed, safety, 0) || !SameSize(installed, safety)) {
            ops_.remove(safety);
            ops_.setAttributes(installed, place_.winreAttributes);
            return Error(Coded(IDS_CVWB_ERR_RESTORE, 1));
        }
        ops_.remove(installed);
        return true;
    }

    // The safety copy back, compared; it stays when that fails.
    void PutBack(const std::wstring& safety, const std::wstring& installed) {
        PutBackInstalledFile(ops_, state_, safety, installed);
        if (ops_.exists(installed)) ops_.setAttributes(installed, place_.winreAttributes);
    }

    const bool bootWim_;
    WorkerState quiet_;  // no window: the notes of a run without one go nowhere
    WorkerState& state_;
    const CvwSettings& settings_;
    const CvwBackupPlace& place_;
    const FileOperations& ops_;
};

bool Applies(int buildType, const CvwSettings& settings) {
    return settings.backup && (buildType == kBuildCvwBootWim || buildType == kBuildCvwWinRE);
}

CvwBackupPlace ProgramPlace() {
    const BuildConfig& config = PrimaryBuildConfig();
    CvwBackupPlace place;
    place.programFolder = Process().paths.programFolder;
    place.bootWimFolderName = config.cvwBootWimFolderName;
    place.hostBelow62 = !IsWindows8OrLater(Host());
    return place;
}

}  // namespace

bool BackupCvwBuild(int buildType, WorkerState* state, const CvwSettings& settings, const CvwBackupPlace& place,
                    const FileOperations& ops) {
    if (!Applies(buildType, settings)) return false;
    return CvwBackupRun(buildType, state, settings, place, ops).Backup();
}

bool RestoreCvwBuild(int buildType, WorkerState* state, const CvwSettings& settings, const CvwBackupPlace& place,
                     const FileOperations& ops) {
    if (!Applies(buildType, settings)) return false;
    return CvwBackupRun(buildType, state, settings, place, ops).Restore();
}

bool BackupCVWBuild(int buildType, WorkerState* state) {
    const BuildConfig& config = PrimaryBuildConfig();
    CvwBackupPlace place = ProgramPlace();
    place.winreFolder = config.winreFolder;
    place.winreFileName = config.winreFileName;
    place.winreAttributes = config.winreAttributes;
    // The installed WinRE may sit below System32, which a 32-bit program
    // would otherwise see as SysWOW64.
    RedirectionOff redirectionOff;
    return BackupCvwBuild(buildType, state, Cvw(), place, SystemFileOperations());
}

bool RestoreCVWBuild(int buildType, WorkerState* state) {
    const InstalledWinRE& winre = InstalledWinREState();
    CvwBackupPlace place = ProgramPlace();
    place.winreFolder = winre.activeFolder;
    place.winreFileName = winre.fileName;
    place.winreAttributes = winre.fileAttributes;
    RedirectionOff redirectionOff;
    return RestoreCvwBuild(buildType, state, Cvw(), place, SystemFileOperations());
}

}  // namespace qf
