// The installed WinRE update and the CVW BootWIM delivery on real files in a
// temporary folder, each step of the file operations made to fail in turn:
// the installed file must always end as the old one or the verified new one.
#include <gtest/gtest.h>

#include "build/BuildConfig.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "process/ProcessState.h"
#include "winre/WinREUpdate.h"
#include "WinRETestFiles.h"

using namespace qf;
using namespace qf::winretest;

namespace {

// Drives the delivery functions against real files planted by Fixture, while the hooks in
// PlayedOps replace single file operations with scripted results. A test builds a Fixture, sets
// its hooks, runs the update or the delivery through a BuildRun, and then judges the outcome from
// the process exit code, the log, the run's failure state and the bytes left on disk. The hooks
// must be set before the run, because the operations are handed over when it starts. The exit code
// lives in process-wide state, so a new Fixture resets it before the next run.
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// Margin the update demands on top of the new file's size; the boundary cases are computed from
// it.
constexpr uint64_t kMiB = 1048576;

struct Fixture {
    // Declared first so that the log, which is opened inside this folder, is built after it and
    // destroyed before it.
    test::TempDir dir;
    TestLog log{dir.File(L"test.log")};
    NoteSink sink;
    WorkerState state;
    BuildConfig config;
    PlayedOps played;
    // The two contents differ in length as well as bytes, so a check can tell old from new, and
    // the boundary arithmetic has a real size difference of 2000 bytes to work with.
    const std::string oldWim = Pattern(5000, 1);
    const std::string newWim = Pattern(7000, 2);
    std::wstring installed, kept, working;
    int registered = 0;

    Fixture() {
        state.window = sink.Window();
        config.programFolder = dir.File(L"prog");
        config.winreFolder = dir.File(L"Recovery");
        config.winreFileName = L"Winre.wim";
        config.winreAttributes = kHiddenSystem;
        config.projectType = kProjectQFWinRE;
        config.buildType = kBuildModifyWinRE;
        config.unattended = true;
        installed = config.winreFolder + L"\\Winre.wim";
        kept = config.programFolder + L"\\build\\backup_winre.wim";
        working = config.programFolder + L"\\build\\winre.wim";
        Plant(installed, oldWim);
        ::SetFileAttributesW(installed.c_str(), kHiddenSystem);
        Plant(working, newWim);
        Plant(config.winreFolder + L"\\CVW_WinRE_Data", "store");
        Plant(config.winreFolder + L"\\CVW_WinRE_Data.LOG1", "log");
        // Process state outlives a Fixture, so without this reset a failing case would leak its
        // exit code into the next one.
        Process().exitCode = 0;
    }

    // Runs the update; its run state is returned for a look.
    struct Outcome {
        // Copied out of the BuildRun because that object is local to Update and gone once it
        // returns.
        bool failed;
        std::wstring failureText;
        bool keepBuildFolder;
    };
    // The callback only counts. The table expects one call after a successful update and none
    // after a failed one.
    Outcome Update() {
        BuildRun run(state, config);
        UpdateInstalledWinRE(run, played.ops, [this] { ++registered; });
        return {run.failed, run.failureText, run.keepBuildFolder};
    }
    bool StoreKept() const { return test::Exists(config.winreFolder + L"\\CVW_WinRE_Data"); }
    // Stricter than the opposite of StoreKept: both the data file and its log must be gone, so a
    // half-removed store satisfies neither a "kept" nor a "gone" expectation by accident.
    bool StoreGone() const {
        return !test::Exists(config.winreFolder + L"\\CVW_WinRE_Data") &&
               !test::Exists(config.winreFolder + L"\\CVW_WinRE_Data.LOG1");
    }
    // Meaningful only while the installed file exists: for a missing file Windows returns a value
    // with all bits set, which would pass this mask.
    bool HiddenSystem() const { return (::GetFileAttributesW(installed.c_str()) & kHiddenSystem) == kHiddenSystem; }
};

// Absent is the one ending in which neither file is in place; the table accepts it only together
// with a kept copy of the old file.
enum class Ends { Old, New, Absent };

// One row of the fault table: the fault changes a fresh Fixture's hooks, and the remaining fields
// are the state expected afterwards. An exit code of 0 also stands for a run not marked failed and
// one registration.
struct FaultCase {
    const char* name;
    std::function<void(Fixture&)> fault;
    int exitCode;
    Ends installed;
    bool storeKept;
    bool keptCopyLeft;
    const char* logText;
};

// Clears the attributes first because Windows can refuse to overwrite a file that is hidden,
// system or read-only.
void Write(const std::wstring& path, const std::string& bytes) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::WriteBytes(path, bytes);
}

}  // namespace

TEST(WinREUpdate, EveryFailingStepLeavesTheOldFileOrTheVerifiedNewOne) {
    const FaultCase cases[] = {
        {"installed size unreadable",
         [](Fixture& f) {
             auto real = f.played.ops.size;
             // The original function is captured by value, since the member holding it is being
             // replaced; calling through the member would recurse. Only the installed file's size
             // becomes unreadable.
             f.played.ops.size = [&f, real](const std::wstring& p, uint64_t& s) { return p != f.installed && real(p, s); };
         },
         204, Ends::Old, true, false, "Error: Unable to determine available disk space for WinRE update."},
        {"free space unreadable", [](Fixture& f) { f.played.ops.freeBytes = [](const std::wstring&, uint64_t&) { return false; }; },
         204, Ends::Old, true, false, "Error: Unable to determine available disk space for WinRE update."},
        {"free space exactly too little",
         [](Fixture& f) {
             // t + w == s + 1 MiB: not more, so no room.
             f.played.ops.freeBytes = [&f](const std::wstring&, uint64_t& b) {
                 // With 5000 old and 7000 new bytes this reports 1050576 free. Adding the 5000
                 // that replacing the old file gives back makes 1055576, exactly the new size plus
                 // 1 MiB.
                 b = f.newWim.size() + kMiB - f.oldWim.size();
                 return true;
             };
         },
         205, Ends::Old, false, false,
         "Error: Insufficient disk space available on WinRE partition to copy updated winre.wim."},
        {"backup copy fails",
         [](Fixture& f) {
             // The hook's result steers the copy: -1 lets the real copy run, 0 fails it with the
             // error in e, and 1 reports success for whatever the hook itself wrote.
             f.played.copyFault = [&f](const std::wstring&, const std::wstring& t, uint32_t& e) {
                 if (t != f.kept) return -1;
                 e = ERROR_DISK_FULL;
                 return 0;
             };
         },
         8, Ends::Old, false, false, "Error: Copy of installed winre.wim to backup location failed. (0x70)"},
        {"installed file locked: not deleted, the copy over it fails",
         [](Fixture& f) {
             // Refusing the delete leaves the old file in place, so although the hook below also
             // blocks a put-back, the ending is Old and no backup has to be kept.
             f.played.ops.remove = [&f](const std::wstring& p) { return p != f.installed && ::DeleteFileW(p.c_str()); };
             f.played.copyFault = [&f](const std::wstring&, const std::wstring& t, uint32_t& e) {
                 if (t != f.installed) return -1;
                 e = ERROR_SHARING_VIOLATION;
                 return 0;
             };
         },
         8, Ends::Old, false, false, "Error: Copy of winre.wim to installed location failed. (0x20)"},
        {"copy half-writes",
         [](Fixture& f) {
             // Matching on the source hits only the copy from the working WIM; the put-back comes
             // from the kept copy and runs for real, replacing the 3500 bytes written here.
             f.played.copyFault = [&f](const std::wstring& s, const std::wstring& t, uint32_t& e) {
                 if (s != f.working) return -1;
                 Write(t, f.newWim.substr(0, f.newWim.size() / 2));
                 e = ERROR_DISK_FULL;
                 return 0;
             };
         },
         8, Ends::Old, false, false, "Error: Copy of winre.wim to installed location failed. (0x70)"},
        {"copy corrupts",
         [](Fixture& f) {
             f.played.copyFault = [&f](const std::wstring& s, const std::wstring& t, uint32_t&) {
                 if (s != f.working) return -1;
                 std::string bad = f.newWim;
                 // One flipped bit in the last byte keeps the size equal and the copy reports
                 // success, so only a comparison of the contents up to the end can notice it.
                 bad[bad.size() - 1] ^= 1;
                 Write(t, bad);
                 return 1;
             };
         },
         8, Ends::Old, false, false, "Error: Compare failed on updated copy of winre.wim."},
        {"copy fails and so does the put-back",
         [](Fixture& f) {
             // Matching on the target fails both the delivery and the put-back, which leaves the
             // backup as the sole copy of the old file.
             f.played.copyFault = [&f](const std::wstring&, const std::wstring& t, uint32_t& e) {
                 if (t != f.installed) return -1;
                 e = ERROR_WRITE_FAULT;
                 return 0;
             };
         },
         8, Ends::Absent, false, true, "Error: Unable to put back the installed WinRE; a copy is kept in "},
        {"put-back copies wrong bytes",
         [](Fixture& f) {
             f.played.copyFault = [&f](const std::wstring& s, const std::wstring& t, uint32_t& e) {
                 if (t != f.installed) return -1;
                 if (s == f.working) {
                     e = ERROR_DISK_FULL;
                     return 0;
                 }
                 // The put-back claims success with wrong bytes. The expected ending is Absent, so
                 // it must be compared too, and the bad file must not stay installed.
                 Write(t, "not the old file");
                 return 1;
             };
         },
         8, Ends::Absent, false, true, "Error: Unable to put back the installed WinRE; a copy is kept in "},
        {"nothing fails", [](Fixture&) {}, 0, Ends::New, true, false, "Updated WinRE file verified"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.fault(f);
        const Fixture::Outcome out = f.Update();
        EXPECT_EQ(Process().exitCode, c.exitCode);
        EXPECT_EQ(out.failed, c.exitCode != 0);
        EXPECT_TRUE(f.log.Has(c.logText)) << f.log.Text();
        EXPECT_EQ(f.registered, c.exitCode == 0 ? 1 : 0);
        switch (c.installed) {
            case Ends::Old: EXPECT_TRUE(Content(f.installed) == f.oldWim); break;
            case Ends::New: EXPECT_TRUE(Content(f.installed) == f.newWim); break;
            case Ends::Absent: EXPECT_FALSE(test::Exists(f.installed)); break;
        }
        if (c.installed != Ends::Absent) {
            EXPECT_TRUE(f.HiddenSystem());
        }
        if (c.storeKept) {
            EXPECT_TRUE(f.StoreKept());
        } else {
            EXPECT_TRUE(f.StoreGone());
        }
        // The backup is temporary: it goes after a success or a good put-back, and stays, along
        // with the build folder around it, only when the old file could not be restored.
        EXPECT_EQ(test::Exists(f.kept), c.keptCopyLeft);
        EXPECT_EQ(out.keepBuildFolder, c.keptCopyLeft);
        if (c.keptCopyLeft) {
            EXPECT_TRUE(Content(f.kept) == f.oldWim);
            // The failure text must name the full path, since the user needs it to recover the
            // file by hand.
            EXPECT_NE(out.failureText.find(f.kept), std::wstring::npos);
        }
        // The working WIM is never changed by the delivery.
        EXPECT_TRUE(Content(f.working) == f.newWim);
    }
}

// The space rule in the update's own numbers: one byte more free than the
// boundary above lets the copy go on.
TEST(WinREUpdate, OneByteMoreFreeThanTheBoundaryIsEnough) {
    Fixture f;
    f.played.ops.freeBytes = [&f](const std::wstring&, uint64_t& b) {
        // Reports 1050577 bytes free, so the sum exceeds the requirement by one.
        b = f.newWim.size() + kMiB - f.oldWim.size() + 1;
        return true;
    };
    EXPECT_FALSE(f.Update().failed);
    EXPECT_TRUE(Content(f.installed) == f.newWim);
}

// Only a verified copy runs the customization; the working WIM is copied
// in the copy stage and compared in the compare stage.
TEST(WinREUpdate, CopiesInStageFourAndComparesInStageFive) {
    Fixture f;
    f.Update();
    bool copyNote = false, compareNote = false;
    for (const ProgressNote& n : f.sink.Drain()) {
        if (n.kind != kNoteProgress) continue;
        copyNote |= n.code == kBuildPhaseWimCopy;
        compareNote |= n.code == kBuildPhaseWimCompare;
    }
    EXPECT_TRUE(compareNote);
    EXPECT_TRUE(copyNote);
    // Stops the test here on a wrong count, because the next lines index into the list.
    ASSERT_EQ(f.played.copies.size(), 2u);
    // Order matters: the old file is backed up before the new one is copied over it.
    EXPECT_EQ(f.played.copies[0], f.installed + L">" + f.kept);
    EXPECT_EQ(f.played.copies[1], f.working + L">" + f.installed);
}

TEST(CvwBootWimDelivery, CopiesComparesAndFailsWithExitCodeEight) {
    struct Case {
        const char* name;
        int copyOutcome;  // -1 real, 0 fails, 1 corrupts
        int exitCode;
        const char* logText;
    } cases[] = {
        {"copied and verified", -1, 0, "CVW BootWIM file verified"},
        {"copy fails", 0, 8, "Error: Copy of WIM to CVW_BootWIM folder failed. (0x70)"},
        {"copy differs", 1, 8, "Error: Compare failed on CVW BootWIM."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.config.buildType = kBuildCvwBootWim;
        const std::wstring folder = f.config.programFolder + L"\\CVW_BootWIM";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        Plant(folder + L"\\CVW_BootWIM_Data", "store");
        const int outcome = c.copyOutcome;
        f.played.copyFault = [&f, outcome](const std::wstring&, const std::wstring& t, uint32_t& e) {
            if (outcome < 0) return -1;
            if (outcome == 0) {
                e = ERROR_DISK_FULL;
                return 0;
            }
            // Dropping the first byte leaves 6999 bytes while the copy reports success, so the
            // comparison has to fail the delivery.
            Write(t, f.newWim.substr(1));
            return 1;
        };
        BuildRun run(f.state, f.config);
        CopyCvwBootWim(run, f.played.ops);
        EXPECT_EQ(Process().exitCode, c.exitCode);
        EXPECT_EQ(run.failed, c.exitCode != 0);
        EXPECT_TRUE(f.log.Has(c.logText)) << f.log.Text();
        if (c.exitCode == 0) {
            EXPECT_TRUE(Content(folder + L"\\boot.wim") == f.newWim);
        }
        // A failed delivery keeps the data store written before it.
        EXPECT_TRUE(test::Exists(folder + L"\\CVW_BootWIM_Data"));
    }
}

TEST(CvwDestination, PreparationEmptiesOnlyTheModesFiles) {
    Fixture f;
    const std::wstring folder = f.config.programFolder + L"\\CVW_BootWIM";
    // keep.txt is the control: it shares the folder but must survive the preparation. boot.wim is
    // then made read-only and hidden, and DeleteFile refuses read-only files, so the preparation
    // has to cope with that attribute.
    for (const wchar_t* name : {L"boot.wim", L"CVW_BootWIM.ini", L"CVW_BootWIM_Data", L"CVW_BootWIM_Data.LOG1",
                                L"CVW_BootWIM_Data{1}.blf", L"QFWinRE.txt", L"keep.txt"})
        Plant(folder + L"\\" + name, "x");
    ::SetFileAttributesW((folder + L"\\boot.wim").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    Plant(f.config.winreFolder + L"\\CVW_WinRE.ini", "x");
    f.config.buildType = kBuildCvwBootWim;
    BuildRun run(f.state, f.config);
    PrepareCvwBootWimFolder(run);
    for (const wchar_t* name : {L"boot.wim", L"CVW_BootWIM.ini", L"CVW_BootWIM_Data", L"CVW_BootWIM_Data.LOG1",
                                L"CVW_BootWIM_Data{1}.blf", L"QFWinRE.txt"})
        EXPECT_FALSE(test::Exists(folder + L"\\" + name)) << name;
    EXPECT_TRUE(test::Exists(folder + L"\\keep.txt"));
    EXPECT_TRUE(f.StoreKept());  // the other mode's store is not touched

    // Called after the check above, which needs the WinRE store still in place. It must clear the
    // store and its ini but leave the installed WIM in the same folder untouched.
    RemoveCvwWinREStore(run);
    EXPECT_TRUE(f.StoreGone());
    EXPECT_FALSE(test::Exists(f.config.winreFolder + L"\\CVW_WinRE.ini"));
    EXPECT_TRUE(Content(f.installed) == f.oldWim);
}
