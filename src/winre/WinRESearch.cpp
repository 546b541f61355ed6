/*
 * Does the background work behind the search window. The search worker builds a list of roots,
 * walks each one depth first and hands every WIM it keeps to the window as a heap record, whose
 * ownership passes with the posted message. The copy worker picks a numbered name, copies,
 * compares, and only then writes the details text and reports success. Both check for a cancel
 * between steps. The options and counters are single shared objects: the worker copies the options
 * when it starts, while the counters are updated live.
 */
#include "winre/WinRESearch.h"

#include <memory>
#include <vector>

#include "core/BuildLog.h"
#include "core/FileCopy.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "core/WinHandles.h"
#include "process/ProcessState.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "winre/SuitabilityRules.h"
#include "winre/WinRESearchRules.h"

namespace qf {
namespace {

// Lists the volumes by GUID path together with their mount paths. The list is empty when the
// enumeration cannot start, and a volume mounted nowhere is kept with no path names.
std::vector<SearchVolume> EnumerateVolumes() {
    std::vector<SearchVolume> volumes;
    wchar_t name[MAX_PATH + 1];
    HANDLE find = ::FindFirstVolumeW(name, MAX_PATH + 1);
    if (find == INVALID_HANDLE_VALUE) return volumes;
    do {
        SearchVolume volume;
        volume.guidPath = name;
        DWORD needed = 0;
        std::vector<wchar_t> paths(MAX_PATH + 1);
        // The first buffer suits the usual short list. For a longer one Windows reports the length
        // needed: with needed = 600, the second call gets 601 characters.
        if (!::GetVolumePathNamesForVolumeNameW(name, paths.data(), static_cast<DWORD>(paths.size()), &needed) &&
            ::GetLastError() == ERROR_MORE_DATA) {
            paths.assign(needed + 1, L'\0');
            // The mount points may change between the two calls. Two zeros make an empty list, so
            // the loop below then adds nothing.
            if (!::GetVolumePathNamesForVolumeNameW(name, paths.data(), static_cast<DWORD>(paths.size()), &needed))
                paths.assign(2, L'\0');
        }
        // A list of zero-terminated names ending in an empty one.
        for (const wchar_t* p = paths.data(); *p; p += wcslen(p) + 1) volume.pathNames.emplace_back(p);
        volumes.push_back(std::move(volume));
    } while (::FindNextVolumeW(find, name, MAX_PATH + 1));
    ::FindVolumeClose(find);
    return volumes;
}

// One root's walk: a single listing per folder serves every pattern and
// the descent, since each extra find call costs about a whole listing.
class FolderSearch {
public:
    FolderSearch(WorkerState& state, const SearchOptions& options)
        : state_(state), options_(options), patterns_(SearchPatterns(options.alternates)),
          windowsFolder_(Process().paths.windowsFolder) {
        // The basic info level, which leaves out short names, and the large fetch exist from
        // Windows 7 on. Older systems keep the defaults set at the members.
        if (IsWindows7OrLater(Host())) {
            infoLevel_ = FindExInfoBasic;
            flags_ = FIND_FIRST_EX_LARGE_FETCH;
        }
        // A search without a limit hands 0 to DescendAllowed.
        limit_ = options.limitDepth ? options.limitValue : 0;
    }

    // Lists the folder completely, reports its matches, then calls itself for the subfolders. The
    // find handle is closed before the descent, so a deep tree does not pile up open handles, only
    // the kept names of each level.
    void Search(const std::wstring& folder, int depth) {
        SearchCounters& counters = WinRESearchCounters();
        ++counters.folders;
        if (depth == 0) timerRunning_ = false;
        DWORD now = ::GetTickCount();
        // The first folder of a root is reported at once, later ones only when more than 500 ms
        // have passed. The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00
        // to 0x00000100 it gives 512.
        if (!timerRunning_ || now - lastNote_ > 500) {
            // This note carries two counts, not a position within a range: volumes in the first
            // field and folders in the second. The dialog tells it from the copy's notes by code
            // 0.
            PostNote(state_, ProgressNote::Progress(counters.volumes, counters.folders, kNoOverall, 0));
            lastNote_ = now;
            timerRunning_ = true;
        }
        const std::wstring prefix = folder + std::wstring(PathSeparator(folder));
        // Only what is used is kept: the names that match, by pattern, and the subfolders.
        std::vector<std::vector<std::wstring>> matches(patterns_.size());
        std::vector<std::wstring> subfolders;
        List(prefix + L"*", [&](const WIN32_FIND_DATAW& data) {
            // A folder whose name fits a pattern is never taken for a WIM, since this branch
            // returns before the patterns are tried.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (EnterSubfolder(folder, data.cFileName, data.dwFileAttributes)) subfolders.emplace_back(data.cFileName);
                return;
            }
            for (size_t i = 0; i < patterns_.size(); ++i)
                if (MatchesPattern(patterns_[i], data.cFileName)) matches[i].emplace_back(data.cFileName);
        });
        // Matches are reported pattern by pattern, in the order of patterns_, and not in the order
        // of the listing.
        for (const std::vector<std::wstring>& names : matches) {
            for (const std::wstring& name : names) {
                if (state_.CancelRequested()) return;
                Found(folder, prefix + name);
            }
        }
        // The limit governs only the descent. The files of a folder at the limit have already been
        // reported above.
        if (!DescendAllowed(folder, windowsFolder_, limit_, depth)) return;
        for (const std::wstring& name : subfolders) {
            if (state_.CancelRequested()) return;
            Search(prefix + name, depth + 1);
        }
    }

private:
    // Calls visit for each entry, including "." and "..", which the walk relies on EnterSubfolder
    // to turn away. A folder that cannot be opened gives no entries and the search goes on. The
    // error mode belongs to the whole process, so it is set back right after the open.
    template <typename Visit>
    void List(const std::wstring& pattern, Visit visit) {
        WIN32_FIND_DATAW data;
        // Empty card readers and lost network drives must not raise a system dialog.
        UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        UniqueFindHandle find(
            ::FindFirstFileExW(pattern.c_str(), infoLevel_, &data, FindExSearchNameMatch, nullptr, flags_));
        ::SetErrorMode(oldMode);
        if (!find) return;
        do {
            visit(data);
        } while (::FindNextFileW(find.Get(), &data));
    }

    // With loadDetails on, the WIM is read here and dropped unless it is a WinRE image. With it
    // off, each name match is kept with only its name and path, which is faster, and the dialog
    // reads the rest when a row needs it.
    void Found(const std::wstring& folder, const std::wstring& path) {
        auto record = std::make_unique<WimDetails>();
        if (options_.loadDetails) {
            ReadWimDetails(kWimDetailsWinRESearch, *record, false, true, path);
            if (!IsWinREImage(*record)) return;
        } else {
            std::wstring ignored;
            SplitWimPath(path, ignored, record->fileName);
            record->folder = folder;
            record->fullPath = path;
        }
        // The record is let go only once the message is queued, when the window becomes its owner.
        // Without a window, or when posting fails, it is freed here.
        if (state_.window && ::PostMessageW(state_.window, kFoundWimMessage, reinterpret_cast<WPARAM>(record.get()), 0))
            record.release();
    }

    WorkerState& state_;
    const SearchOptions& options_;
    std::vector<std::wstring> patterns_;
    std::wstring windowsFolder_;
    int limit_ = 0;
    FINDEX_INFO_LEVELS infoLevel_ = FindExInfoStandard;
    DWORD flags_ = 0;
    bool timerRunning_ = false;
    DWORD lastNote_ = 0;
};

// Gives 'C' for a system drive of "C:". If the variable cannot be expanded, the result is no drive
// letter and so matches no root.
wchar_t SystemDriveLetter() {
    wchar_t drive[MAX_PATH] = L"";
    ::ExpandEnvironmentStringsW(L"%SystemDrive%", drive, MAX_PATH);
    return static_cast<wchar_t>(::towupper(drive[0]));
}

// Compares the two files in 1 MiB blocks, with progress notes of code 2;
// false on a difference, a read error or a cancel.
bool CompareWithProgress(const std::wstring& first, const std::wstring& second, WorkerState& state) {
    UniqueHandle a(::CreateFileW(first.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueHandle b(::CreateFileW(second.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!a || !b) return false;
    LARGE_INTEGER sizeA{}, sizeB{};
    // Files of different length are unequal without reading a byte.
    if (!::GetFileSizeEx(a.Get(), &sizeA) || !::GetFileSizeEx(b.Get(), &sizeB) || sizeA.QuadPart != sizeB.QuadPart)
        return false;
    const DWORD kBlock = 1 << 20;
    std::vector<char> bufA(kBlock), bufB(kBlock);
    long long done = 0;
    int lastPercent = -1;
    for (;;) {
        if (state.CancelRequested()) return false;
        // An empty file stays at 0, which avoids a division by zero. A 3 MiB file goes through 0,
        // 33, 66 and 100, and a note is posted only when the number changes.
        int percent = sizeA.QuadPart ? static_cast<int>(done * 100.0 / sizeA.QuadPart) : 0;
        if (percent != lastPercent) {
            PostNote(state, ProgressNote::Progress(percent, 100, kNoOverall, 2));
            lastPercent = percent;
        }
        DWORD readA = 0, readB = 0;
        if (!::ReadFile(a.Get(), bufA.data(), kBlock, &readA, nullptr) ||
            !::ReadFile(b.Get(), bufB.data(), kBlock, &readB, nullptr) || readA != readB)
            return false;
        // Both reads gave the same count, so zero here means that both files ended together with
        // no difference found.
        if (readA == 0) return true;
        if (memcmp(bufA.data(), bufB.data(), readA) != 0) return false;
        done += readA;
    }
}

void Finish(WorkerState& state, const std::wstring& text, int code, const std::wstring& destination = {}) {
    auto note = ProgressNote::Finished(text, code);
    note->detail = destination;
    PostNote(state, std::move(note));
}

}  // namespace

SearchOptions& WinRESearchOptions() {
    static SearchOptions options;
    return options;
}

SearchCounters& WinRESearchCounters() {
    static SearchCounters counters;
    return counters;
}

void SearchRoot(WorkerState& state, const std::wstring& root, const SearchOptions& options) {
    FolderSearch(state, options).Search(root, 0);
}

void WinRESearchWorker(WorkerState& state) {
    // A copy, because the dialog writes the shared options again when it closes; the walk keeps
    // the values it started with.
    const SearchOptions options = WinRESearchOptions();
    std::vector<std::wstring> roots =
        SearchRoots(::GetLogicalDrives(),
                    [](wchar_t letter) {
                        wchar_t root[] = {letter, L':', L'\\', 0};
                        return static_cast<int>(::GetDriveTypeW(root));
                    },
                    EnumerateVolumes(), options.networkDrives);
    const wchar_t systemLetter = SystemDriveLetter();
    for (const std::wstring& root : roots) {
        if (state.CancelRequested()) break;
        ++WinRESearchCounters().volumes;
        // The colon test picks out drive-letter roots. A volume GUID path has a backslash as its
        // second character and takes the plain branch.
        if (root.size() > 1 && root[1] == L':' && ::towupper(root[0]) == systemLetter) {
            // System32\Recovery holds the installed WinRE, hidden from a 32-bit program otherwise.
            RedirectionOff off;
            SearchRoot(state, root, options);
        } else {
            SearchRoot(state, root, options);
        }
    }
    // Posted after a cancel as well, since the loop above breaks to this point. The dialog counts
    // on it to leave its searching state.
    if (state.window) ::PostMessageW(state.window, kSearchDoneMessage, 0, 0);
}

void WimCopyWorker(WorkerState& state) {
    // The worker owns the request from here, so every return frees it, and the parameter is
    // cleared so that no pointer to freed memory stays behind.
    std::unique_ptr<CopyRequest> request(static_cast<CopyRequest*>(state.parameter));
    state.parameter = nullptr;
    if (!request) {
        Finish(state, Text(IDS_WRS_ERR_COPY), 2);
        return;
    }
    const std::wstring& source = request->details.fullPath;
    const std::wstring& program = request->programFolder;
    ::CreateDirectoryW((program + L"\\WinRE_Backup").c_str(), nullptr);
    // A number counts as taken when its .wim exists; the .txt beside it is not looked at.
    CopyNumber number = ChooseCopyNumber([&](int n) { return FileExists(CopyPath(program, n, L".wim")); });
    const std::wstring destination = CopyPath(program, number.number, L".wim");
    // NB: number 999 may be the adopted source: it is replaced only by a
    // verified copy, made beside it first.
    const std::wstring target = number.reused ? CopyPath(program, number.number, L".tmp") : destination;
    BuildLog::LogText(IDS_WRS_COPYING);
    BuildLog::LogLine(FormatText(Text(IDS_WRS_FMT_SOURCE).c_str(), source.c_str()));
    BuildLog::LogLine(FormatText(Text(IDS_WRS_FMT_DESTINATION).c_str(), destination.c_str()));

    bool copied;
    DWORD error = 0;
    {
        // The source may be the installed WinRE below System32, which a 32-bit program reaches
        // only with redirection off.
        RedirectionOff off;
        if (number.reused) ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        copied = CopyFileWithProgress(source, target, state, 1, true);
        // Read inside the block, before the end of redirection can change the thread's last error.
        if (!copied) error = ::GetLastError();
    }
    // A cancel also makes the copy fail, so it is told apart here and not reported as a copy
    // error.
    bool canceled = state.CancelRequested();
    if (!copied && !canceled) {
        BuildLog::LogLine(FormatText(Text(IDS_WRS_FMT_ERR_COPY).c_str(), Text(IDS_WRS_ERR_COPY).c_str(),
                                     source.c_str(), error));
        ::DeleteFileW(target.c_str());
        Finish(state, Text(IDS_WRS_ERR_COPY), 2);
        return;
    }
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    BuildLog::LogText(IDS_WRS_COMPARE_STARTED);
    if (!canceled) {
        bool equal;
        {
            RedirectionOff off;
            equal = CompareWithProgress(source, target, state);
        }
        // The comparison returns false for a cancel too. Asking again keeps a cancelled run from
        // being reported as a mismatch.
        canceled = state.CancelRequested();
        if (!equal && !canceled) {
            ::DeleteFileW(target.c_str());
            BuildLog::LogText(IDS_WRS_ERR_COMPARE);
            Finish(state, Text(IDS_WRS_ERR_COMPARE), 2);
            return;
        }
    }
    if (canceled) {
        ::DeleteFileW(target.c_str());
        BuildLog::LogText(IDS_WRS_DELETING_CANCELED);
        Finish(state, Text(IDS_WRS_COPY_COMPLETED), 2, destination);
        return;
    }
    // Below the last number the target is already the final name. For a reused number the verified
    // .tmp now takes the old file's place, whose attributes are cleared first because a read-only
    // file cannot be replaced.
    if (number.reused) {
        ::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::MoveFileExW(target.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            // The message is built before the .tmp is deleted, as that call could overwrite the
            // error code.
            std::wstring message = FormatText(Text(IDS_WRS_ERR_REPLACE).c_str(), ::GetLastError());
            ::DeleteFileW(target.c_str());
            BuildLog::LogLine(message);
            Finish(state, message, 2);
            return;
        }
    }
    BuildLog::LogText(IDS_WRS_COPY_COMPLETED);
    // The text comes from the record in the request, so its details must have been read before the
    // copy was started; the dialog does this first.
    std::wstring details = CopyDetailsText(request->details, destination, source, Text);
    WriteBuildText(CopyPath(program, number.number, L".txt"), details, false);
    Finish(state, Text(IDS_WRS_COPY_COMPLETED), 1, destination);
}

// Must run on the window's own thread, since PeekMessage sees only the calling thread's queue.
// Done messages carry no memory and are simply dropped.
void DiscardQueuedRecords(HWND window) {
    MSG message;
    while (::PeekMessageW(&message, window, kFoundWimMessage, kFoundWimMessage, PM_REMOVE))
        delete reinterpret_cast<WimDetails*>(message.wParam);
    while (::PeekMessageW(&message, window, kSearchDoneMessage, kSearchDoneMessage, PM_REMOVE)) {
    }
}

}  // namespace qf
