// The extraction worker on a played system: virtual disk calls that fail
// on request, a DISM that writes its work WIM into a temporary folder, and
// a window that answers the worker's questions as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "support/TestFiles.h"
#include "winre/ExtractionWorker.h"

namespace qf {
namespace {

// The trailing backslash belongs to the name. PlayVolume hands it out and the tests append
// "sources\\install.wim" directly, so a worker that added a backslash of its own would build a
// different path.
constexpr wchar_t kVolume[] = L"\\\\?\\Volume{00000000-0000-0000-0000-000000000056}\\";
const HANDLE kDiskHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4D0));

// What the played virtual disk functions saw and how they fail.
struct DiskPlay {
    // Zero lets the matching call succeed; another value is the error code that call returns. The
    // fields share one type so that the failure test can select one through a member pointer.
    DWORD failOpen = 0, failAttach = 0, failPath = 0, failDetach = 0;
    // A flag rather than a code, because the volume function returns FALSE and leaves its error in
    // GetLastError.
    bool failVolume = false;
    // Opens and detaches count calls, failed ones included, while attaches counts successes. Equal
    // attaches and detaches after a run therefore mean that nothing stayed attached and nothing
    // was detached without need.
    int opens = 0, attaches = 0, detaches = 0;
    DWORD openAccess = 0, attachFlags = 0;
    ULONG deviceId = 0;
    GUID vendor{};
    // Starts non-null, so that a later null shows the worker really passed null and not that the
    // open was never called.
    void* openParameters = reinterpret_cast<void*>(1);
    std::wstring mountPoint;
};
// Global because the played calls are plain functions with no place for a context pointer. Arrange
// puts it back to its defaults.
DiskPlay g_disk;

// Records its arguments before it decides to fail, so a test can inspect them after a refused open
// as well.
DWORD WINAPI PlayOpen(VirtualStorageType* type, PCWSTR, DWORD access, DWORD, void* parameters, HANDLE* handle) {
    ++g_disk.opens;
    g_disk.deviceId = type->deviceId;
    g_disk.vendor = type->vendorId;
    g_disk.openAccess = access;
    g_disk.openParameters = parameters;
    if (g_disk.failOpen) return g_disk.failOpen;
    // A real handle, so that the worker's holder can close it.
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), handle, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    return ERROR_SUCCESS;
}
DWORD WINAPI PlayAttach(HANDLE, PSECURITY_DESCRIPTOR, DWORD flags, ULONG, void*, LPOVERLAPPED) {
    g_disk.attachFlags = flags;
    // Returns before the count. A worker that detached after a refused attach would end with more
    // detaches than attaches.
    if (g_disk.failAttach) return g_disk.failAttach;
    ++g_disk.attaches;
    return ERROR_SUCCESS;
}
DWORD WINAPI PlayPath(HANDLE, PULONG size, PWSTR path) {
    if (g_disk.failPath) return g_disk.failPath;
    const wchar_t device[] = L"V:";
    // The size is in bytes and includes the terminator: "V:" is three wide characters, so 6 bytes.
    // A smaller buffer gets the needed size back with the usual error, so a caller that asks first
    // and allocates later works too.
    if (*size < sizeof device) {
        *size = sizeof device;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    memcpy(path, device, sizeof device);
    return ERROR_SUCCESS;
}
DWORD WINAPI PlayDetach(HANDLE, DWORD, ULONG) {
    // Counted before the result is known, so that a second try after a failed detach would show up
    // as 2.
    ++g_disk.detaches;
    return g_disk.failDetach;
}
BOOL WINAPI PlayVolume(LPCWSTR mountPoint, LPWSTR volume, DWORD length) {
    g_disk.mountPoint = mountPoint;
    // Error 4390 is 0x1126, the number the failure test expects in the worker's text. It reaches
    // the worker through GetLastError alone.
    if (g_disk.failVolume) {
        ::SetLastError(4390);
        return FALSE;
    }
    wcsncpy(volume, kVolume, length);
    return TRUE;
}

// A copy of the fields the tests look at, since the ProgressNote itself is freed as soon as Run
// has handled it.
struct Note {
    int32_t kind, code;
    std::wstring text;
};

class ExtractionWorkerTest : public ::testing::Test {
public:
    void SetUp() override {
        BuildLog::SetPath(dir.File(L"log.txt"));
        BuildLog::SetSettings(LogSettings{});
        ::CreateDirectoryW(dir.File(L"program").c_str(), nullptr);
        ::CreateDirectoryW(dir.File(L"work").c_str(), nullptr);
        // A message-only window: it is never shown, but has a queue to which the worker's
        // questions and notes can be posted. It belongs to the test thread, so only that thread
        // can read them.
        window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Arrange();
    }

    // A system on which every call succeeds, and fresh counters.
    void Arrange() {
        // Also called between the cases of a table test. It resets fields and functions but
        // deletes no files, so what an earlier run wrote to the temporary folder is still there.
        g_disk = DiskPlay{};
        system = ExtractionSystem{};
        job = ExtractionJob{};
        questions[0] = questions[1] = questions[2] = 0;
        // An answer of 1 lets the worker go on at the checkpoint; the cancel test uses 2 to stop
        // it.
        checkpointAnswer = 1;
        cancelAtCheckpoint = cancelDuringExport = false;
        retryAnswers.clear();
        initializes = shutdowns = mounts = unmounts = mountsFailing = lists = 0;
        initResult = exportResult = 0;
        exportedIndex = 0;
        sourceExists = installWimOnMedia = freeKnown = true;
        // With the 11 GiB free set below, this passes the space check, which wants more than twice
        // the image: 2 x 5 GiB is 10 GiB, and exactly 10 would be refused.
        imageBytes = 5ull << 30;
        freeBytes = 11ull << 30;
        listed.clear();
        workWim.clear();

        system.windows10OrLater = true;
        system.disk = {PlayOpen, PlayAttach, PlayPath, PlayDetach, PlayVolume};
        // The functions capture the fixture and read its fields when called, so a test may change
        // a result after Arrange without installing a new function.
        system.dism.initialize = [this] {
            // Counts successes only. Shutdowns equal to initializes then means that each
            // successful start was closed and a failed one was not.
            if (initResult == 0) ++initializes;
            return initResult;
        };
        system.dism.shutdown = [this] { ++shutdowns; return 0; };
        system.dism.listIndexes = [this](const std::wstring& wim, std::vector<std::wstring>& lines) {
            listed = wim;
            ++lists;
            // Two images in DISM's line format. The second is the one the tests expect as auto
            // index, and its name turns up in the fallback file name.
            lines = {L"Index : 1", L"Name : Windows 10 Pro", L"Size : 1,000", L"Index : 2",
                     L"Name : Windows 10 Home", L"Size : 2,000"};
            return 0;
        };
        // Writes the file before it reports a result, so a failing export leaves a partial work
        // WIM behind that the worker has to delete.
        system.dism.exportImage = [this](const std::wstring&, int32_t index, const std::wstring& destination) {
            exportedIndex = index;
            workWim = destination;
            test::WriteBytes(destination, "MSWIM");
            // The user cancels while DISM exports; DISM stops and fails.
            if (cancelDuringExport) {
                // Run sets the pointer before it starts the thread, so it is valid here. This runs
                // on the worker's own thread, in the middle of the export.
                running->RequestCancel();
                return 9;
            }
            return exportResult;
        };
        system.dism.isMounted = [](const std::wstring&, bool& found) { found = false; return 0; };
        system.dism.mountReadOnly = [this](const std::wstring&, const std::wstring& folder) {
            ++mounts;
            // CreateDirectoryW makes one level at a time, so the path grows by one folder per call
            // until it reaches the place of winre.wim.
            std::wstring recovery = folder + L"\\windows";
            ::CreateDirectoryW(recovery.c_str(), nullptr);
            ::CreateDirectoryW((recovery += L"\\system32").c_str(), nullptr);
            ::CreateDirectoryW((recovery += L"\\recovery").c_str(), nullptr);
            test::WriteBytes(recovery + L"\\winre.wim", "WINRE");
            // The old value decides. With 1 the first mount returns 9 and the second 0; with 0 the
            // first already succeeds, and the counter going negative does no harm.
            return mountsFailing-- > 0 ? 9 : 0;
        };
        system.dism.unmountDiscarding = [this](const std::wstring&) { ++unmounts; return 0; };
        system.dism.cleanupMountPoints = [] { return 0; };
        system.dism.wimInfo = [](const std::wstring&, WimInfo& info) {
            // These values become the name winre_x64_10.0.19041-1.0 that the extraction test looks
            // for.
            info.major = 10, info.build = 19041, info.servicePackBuild = 1, info.architecture = kWimArchX64;
            return 0;
        };
        system.dism.lastExitCode = [] { return 0u; };
        // The source and the files on the played volume do not exist on disk, so their answers are
        // made up here. Other paths, such as the extracted copies, are looked up for real, which
        // lets the worker notice a name already taken.
        system.files.exists = [this](const std::wstring& path) {
            if (path == job.source) return sourceExists;
            if (path == std::wstring(kVolume) + L"sources\\install.wim") return installWimOnMedia;
            if (path == std::wstring(kVolume) + L"sources\\install.esd") return true;
            return test::Exists(path);
        };
        system.files.size = [this](const std::wstring&, uint64_t& bytes) { bytes = imageBytes; return true; };
        // The error is filled in on success too. 112 is 0x70, the code in the expected free-space
        // texts.
        system.files.freeSpace = [this](const std::wstring&, uint64_t& free, DWORD& error) {
            free = freeBytes;
            error = 112;
            return freeKnown;
        };
        // A real copy, since the tests read the result back. FALSE lets it overwrite an existing
        // target.
        system.files.copy = [](const std::wstring& s, const std::wstring& t) { return ::CopyFileW(s.c_str(), t.c_str(), FALSE) != 0; };

        job.source = L"C:\\media\\win10.iso";
        job.programFolder = dir.File(L"program");
        job.workFolder = dir.File(L"work");
    }

    void TearDown() override {
        if (window) ::DestroyWindow(window);
    }

    // Runs one phase on a worker thread and answers its questions here.
    int Run(int phase) {
        // Phase 0 lists the index names, phase 1 extracts. Both work on the same job, so what
        // phase 0 stored in it is there for phase 1.
        job.phase = phase;
        // Only the notes start afresh. Call counters and question counts add up over several runs
        // until a test or Arrange resets them.
        notes.clear();
        // The thread function below captures nothing, and a static can be used in it without a
        // capture. It is set on each run because each test has its own fixture object.
        static ExtractionWorkerTest* current;
        current = this;
        BackgroundWorker worker;
        // Window, parameter and the running pointer must be in place before Start, because the
        // thread may post or cancel at once.
        worker.Bind(window);
        worker.SetParameter(&job);
        running = &worker.State();
        EXPECT_TRUE(worker.Start([](WorkerState& state) {
            RunExtraction(state, *static_cast<ExtractionJob*>(state.parameter), current->system);
        }));
        // A negative value means still running. The loop ends only at a finished note, so a worker
        // that never posts one would hang the test here.
        int finished = -1;
        while (finished < 0) {
            MSG message;
            // Polls instead of blocking and sleeps briefly when the queue is empty, so that
            // waiting does not take a whole processor.
            if (!::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
                ::Sleep(1);
                continue;
            }
            if (message.message == kQuestionMessage) {
                // The message carries the request itself. The unique_ptr takes it over and frees
                // it at the end of this branch.
                std::unique_ptr<ReplyRequest> request = TakeRequest(message.wParam);
                ++questions[request->kind];
                // Retry questions use up the prepared answers in order. One question more than the
                // test prepared makes at() throw instead of inventing an answer.
                int32_t answer = request->kind == kExtractCheckpoint ? checkpointAnswer : retryAnswers.at(0);
                if (request->kind == kExtractRetryCancel) retryAnswers.erase(retryAnswers.begin());
                // Before the answer, so the flag is already set when the worker goes on. The other
                // way round it could pass the checkpoint first.
                if (cancelAtCheckpoint) worker.State().RequestCancel();
                worker.State().Answer(answer);
            } else if (message.message == kNoteMessage) {
                std::unique_ptr<ProgressNote> note = TakeNote(message.wParam);
                notes.push_back({note->kind, note->code, note->text});
                if (note->kind == kNoteFinished) finished = note->code;
            }
        }
        worker.Stop();
        return finished;
    }

    // Run stops reading at the finished note, so the last note kept is that one.
    std::wstring FinishedText() const { return notes.empty() ? std::wstring() : notes.back().text; }
    // Needs kind and whole text to match; part of a text is not enough.
    bool HasDetail(int32_t kind, const std::wstring& text) const {
        for (const Note& n : notes)
            if (n.kind == kind && n.text == text) return true;
        return false;
    }

    test::TempDir dir;
    HWND window = nullptr;
    ExtractionSystem system;
    ExtractionJob job;
    std::vector<Note> notes;
    // Indexed by the request's kind.
    int questions[3] = {};
    int32_t checkpointAnswer = 1;
    bool cancelAtCheckpoint = false, cancelDuringExport = false;
    WorkerState* running = nullptr;
    std::vector<int32_t> retryAnswers;
    int initializes = 0, shutdowns = 0, mounts = 0, unmounts = 0, mountsFailing = 0, lists = 0;
    int initResult = 0, exportResult = 0;
    int32_t exportedIndex = 0;
    bool sourceExists = true, installWimOnMedia = true, freeKnown = true;
    uint64_t imageBytes = 5ull << 30, freeBytes = 11ull << 30;
    std::wstring listed, workWim;
};

// Follows one ISO from open to detach. The device "V:" must come back with a backslash as mount
// point, because Windows wants one there, and the listed path must lie on the volume and not on a
// drive letter.
TEST_F(ExtractionWorkerTest, IndexNamesFromAnIsoThroughTheVirtualDiskCalls) {
    EXPECT_EQ(Run(0), kExtractIndexNames);
    EXPECT_EQ(FinishedText(), L"INDEX_NAMES_COMPLETE");
    EXPECT_EQ(g_disk.deviceId, kStorageTypeIso);
    EXPECT_TRUE(IsEqualGUID(g_disk.vendor, kStorageVendorMicrosoft));
    EXPECT_EQ(g_disk.openAccess, 0xD0000u);
    EXPECT_EQ(g_disk.openParameters, nullptr);
    EXPECT_EQ(g_disk.attachFlags, kAttachReadOnly | kAttachNoDriveLetter);
    EXPECT_EQ(g_disk.mountPoint, L"V:\\");
    EXPECT_EQ(listed, std::wstring(kVolume) + L"sources\\install.wim");  // one backslash
    EXPECT_EQ(g_disk.attaches, 1);
    EXPECT_EQ(g_disk.detaches, 1);
    EXPECT_EQ(initializes, 1);
    EXPECT_EQ(shutdowns, 1);
    ASSERT_EQ(job.table.entries.size(), 2u);
    EXPECT_EQ(job.table.autoIndex, 2);

    // Without install.wim on the medium the worker has to fall back to install.esd, which the
    // played volume always has.
    installWimOnMedia = false;
    EXPECT_EQ(Run(0), kExtractIndexNames);
    EXPECT_EQ(listed, std::wstring(kVolume) + L"sources\\install.esd");
}

TEST_F(ExtractionWorkerTest, EachVirtualDiskFailureGivesItsTextAndLeavesNothingAttached) {
    struct Case {
        // Selects the failing call. Null stands for the volume function, which has a flag instead
        // of a code.
        DWORD DiskPlay::*field;
        bool volume;
        std::wstring text;
    };
    const Case cases[] = {
        {&DiskPlay::failOpen, false, L"Error: Unable to open ISO. (0x2,"},
        {&DiskPlay::failAttach, false, L"Error: Unable to attach ISO. (0x570,"},
        {&DiskPlay::failPath, false, L"Error: Unable to get physical path for ISO. (0x57,"},
        {nullptr, true, L"Error: Unable to get volume mount point for ISO. (0x1126)"},
        {&DiskPlay::failDetach, false, L"Error: Unable to detach ISO. (0x1F)"},
    };
    // Parallel to the cases. The fourth is 0 because the volume call sets its own error.
    const DWORD codes[] = {2, 0x570, 0x57, 0, 0x1F};
    for (int phase : {0, 1}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // Resets only the disk; job and system stay as they are from case to case.
            g_disk = DiskPlay{};
            if (c.field) g_disk.*c.field = codes[i];
            g_disk.failVolume = c.volume;
            initializes = shutdowns = 0;
            EXPECT_EQ(Run(phase), kExtractFailed) << c.text;
            // Compares the beginning only. Where the expected text ends in a comma, the rest of
            // the message is left open.
            EXPECT_EQ(FinishedText().rfind(c.text, 0), 0u) << phase << ": " << FinishedText();
            EXPECT_EQ(g_disk.attaches, g_disk.detaches) << c.text;
            EXPECT_EQ(shutdowns, initializes) << c.text;
        }
    }
}

TEST_F(ExtractionWorkerTest, AFailedDetachAfterTheExportDeletesTheWorkWim) {
    // The export has already succeeded when the detach fails, so the worker must take back
    // finished work. No mount follows, which shows that the ISO is released before mounting
    // begins.
    g_disk.failDetach = 0x1F;
    EXPECT_EQ(Run(1), kExtractFailed);
    EXPECT_EQ(FinishedText(), L"Error: Unable to detach ISO. (0x1F)");
    // Proves that the export ran; with an empty path the next check would pass for nothing.
    EXPECT_FALSE(workWim.empty());
    EXPECT_FALSE(test::Exists(workWim));
    EXPECT_EQ(g_disk.detaches, 1);  // not tried twice
    EXPECT_EQ(mounts, 0);
}

TEST_F(ExtractionWorkerTest, ExtractsTheAutoIndexAndNamesTheCopyAfterItsVersion) {
    EXPECT_EQ(Run(0), kExtractIndexNames);
    EXPECT_EQ(Run(1), kExtractSuccess);
    EXPECT_EQ(FinishedText(), L"WinRE successfully extracted.");
    EXPECT_EQ(exportedIndex, 2);
    // The base name is built from the played version, and the text file beside the copy shares it.
    const std::wstring copy = dir.File(L"program\\Extract_WinRE\\winre_x64_10.0.19041-1.0.wim");
    EXPECT_EQ(job.extractedPath, copy);
    EXPECT_EQ(test::ReadBytes(copy), "WINRE");
    EXPECT_TRUE(test::Exists(dir.File(L"program\\Extract_WinRE\\winre_x64_10.0.19041-1.0.txt")));
    EXPECT_TRUE(HasDetail(kExtractNoteInformation, L"WinRE WIM location: " + copy));
    EXPECT_FALSE(test::Exists(workWim));
    EXPECT_EQ(workWim, dir.File(L"work\\Extract_WinRE\\windows.wim"));
    EXPECT_EQ(g_disk.attaches, 2);  // the extraction attaches again
    EXPECT_EQ(g_disk.detaches, 2);
    EXPECT_EQ(lists, 1);  // the names of phase 0 serve the extraction
    EXPECT_EQ(questions[kExtractCheckpoint], 1);
    EXPECT_EQ(unmounts, 1);

    job.chosenPosition = 1;  // the first entry, not the auto index
    EXPECT_EQ(Run(1), kExtractSuccess);
    EXPECT_EQ(exportedIndex, 1);
    // The version is the same as in the first run, whose copy still exists, so the new one gets
    // the suffix _01 and overwrites nothing.
    EXPECT_EQ(job.extractedPath, dir.File(L"program\\Extract_WinRE\\winre_x64_10.0.19041-1.0_01.wim"));
}

TEST_F(ExtractionWorkerTest, WimSourcesAttachNothing) {
    job.source = L"C:\\media\\install.esd";
    EXPECT_EQ(Run(0), kExtractIndexNames);
    EXPECT_EQ(listed, job.source);
    // Opens also counts refused calls, so 0 means the worker did not even try.
    EXPECT_EQ(g_disk.opens, 0);
    EXPECT_EQ(Run(1), kExtractSuccess);
    EXPECT_EQ(g_disk.opens, 0);
}

TEST_F(ExtractionWorkerTest, FailuresBeforeTheExport) {
    struct Case {
        const char* what;
        // Runs after Arrange and breaks one thing in an otherwise working system.
        std::function<void(ExtractionWorkerTest&)> arrange;
        std::wstring text;
    };
    // The space cases mark a strict limit: exactly twice the image is too little. The 4 TiB image
    // with one byte less than 8 TiB free would go wrong if the sizes were cut to 32 bits.
    const Case cases[] = {
        {"old Windows", [](ExtractionWorkerTest& t) { t.system.windows10OrLater = false; },
         L"Error: Requires Windows 10 or later."},
        {"no functions", [](ExtractionWorkerTest& t) { t.system.disk.detach = nullptr; },
         L"Error: Required functions are unavailable."},
        {"no source", [](ExtractionWorkerTest& t) { t.job.source.clear(); }, L"Error: No source file specified."},
        {"source gone", [](ExtractionWorkerTest& t) { t.sourceExists = false; },
         L"Error: Windows source file not found."},
        {"DISM", [](ExtractionWorkerTest& t) { t.initResult = 1; }, L"Error: DISM initialization failed. (1)"},
        {"free space equal to twice the image", [](ExtractionWorkerTest& t) { t.freeBytes = t.imageBytes * 2; },
         L"Error: Insufficient free space available for operation. (0x70)"},
        {"free space unknown", [](ExtractionWorkerTest& t) { t.freeKnown = false; },
         L"Error: Insufficient free space available for operation. (0x70)"},
        {"4 TiB image", [](ExtractionWorkerTest& t) { t.imageBytes = 4ull << 40; t.freeBytes = (8ull << 40) - 1; },
         L"Error: Insufficient free space available for operation. (0x70)"},
        {"export", [](ExtractionWorkerTest& t) { t.exportResult = 8; },
         L"Error: Unable to export install.wim. (8,0x0,"},
    };
    for (const Case& c : cases) {
        // Undoes the previous case, so each failure stands alone.
        Arrange();
        c.arrange(*this);
        EXPECT_EQ(Run(1), kExtractFailed) << c.what;
        EXPECT_EQ(FinishedText().rfind(c.text, 0), 0u) << c.what << ": " << FinishedText();
        EXPECT_EQ(g_disk.attaches, g_disk.detaches) << c.what;
        EXPECT_EQ(shutdowns, initializes) << c.what;
        EXPECT_EQ(mounts, 0) << c.what;
        // The path is known only if the export was called. In the export case the file was written
        // before the 8 was returned, and it must be gone.
        if (!workWim.empty()) {
            EXPECT_FALSE(test::Exists(workWim)) << c.what;
        }
    }
}

TEST_F(ExtractionWorkerTest, CancelAtTheCheckpointDeletesTheWorkWim) {
    checkpointAnswer = 2;
    EXPECT_EQ(Run(1), kExtractAborted);
    EXPECT_EQ(FinishedText(), L"Operation aborted.");
    EXPECT_FALSE(test::Exists(workWim));
    EXPECT_EQ(mounts, 0);
    EXPECT_EQ(g_disk.attaches, g_disk.detaches);

    checkpointAnswer = 1;  // the flag alone is enough
    cancelAtCheckpoint = true;
    // The answer was 1, yet the run aborts. Each Run builds a new worker, so the cancel of one
    // part does not reach the next.
    EXPECT_EQ(Run(1), kExtractAborted);
    EXPECT_EQ(mounts, 0);

    cancelAtCheckpoint = false;  // a cancel that stops DISM's export is an abort too
    cancelDuringExport = true;
    // DISM returned 9 here, which without the cancel would count as a failed export.
    EXPECT_EQ(Run(1), kExtractAborted);
    EXPECT_EQ(FinishedText(), L"Operation aborted.");
    EXPECT_FALSE(test::Exists(workWim));
    EXPECT_EQ(g_disk.attaches, g_disk.detaches);
}

TEST_F(ExtractionWorkerTest, MountRetriedThenCancelled) {
    // The first mount fails, the user retries, the second succeeds: two mounts, one question.
    mountsFailing = 1;
    retryAnswers = {IDRETRY};
    EXPECT_EQ(Run(1), kExtractSuccess);
    EXPECT_EQ(mounts, 2);
    EXPECT_EQ(questions[kExtractRetryCancel], 1);

    // More failures than the test has answers, so only the user's cancel ends the loop: fail,
    // retry, fail, cancel, again two mounts. This counts as a failure, not as an abort.
    mountsFailing = 100;
    retryAnswers = {IDRETRY, IDCANCEL};
    mounts = 0;
    EXPECT_EQ(Run(1), kExtractFailed);
    EXPECT_EQ(FinishedText(), L"Operation did not complete successfully.");
    EXPECT_EQ(mounts, 2);
    EXPECT_FALSE(test::Exists(workWim));
    EXPECT_EQ(shutdowns, initializes);
}

TEST_F(ExtractionWorkerTest, AMissingWinREFailsAndNamesNothing) {
    // The mount succeeds but leaves the folder without winre.wim. The image must still be
    // unmounted, and no path may be reported.
    system.dism.mountReadOnly = [this](const std::wstring&, const std::wstring&) { ++mounts; return 0; };
    system.dism.wimInfo = [](const std::wstring&, WimInfo&) { return 9; };
    EXPECT_EQ(Run(1), kExtractFailed);
    EXPECT_TRUE(HasDetail(kExtractNoteError, L"Error: WinRE WIM file not found."));
    EXPECT_EQ(unmounts, 1);
    EXPECT_TRUE(job.extractedPath.empty());
}

TEST_F(ExtractionWorkerTest, UnreadableWinRENamedAfterTheIndex) {
    system.dism.wimInfo = [](const std::wstring&, WimInfo&) { return 9; };
    EXPECT_EQ(Run(1), kExtractSuccess);
    // Without a readable version, the name is made of the exported index 2 and that image's name
    // in capitals. The extraction still succeeds.
    EXPECT_EQ(job.extractedPath, dir.File(L"program\\Extract_WinRE\\winre_2-WINDOWS 10 HOME.wim"));
}

}  // namespace
}  // namespace qf
