// The CVW build backup and its restore on real files: a program folder with
// a CVW BootWIM, an installed WinRE with its data store, and a backup folder;
// file operations that fail one step at a time.
#include <gtest/gtest.h>

#include "modes/CvwBackup.h"
#include "modes/CvwSettings.h"
#include "../winre/WinRETestFiles.h"

using namespace qf;
using namespace qf::winretest;

namespace {

constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Fixture {
    test::TempDir dir;
    TestLog log{dir.File(L"test.log")};
    CvwSettings settings;
    CvwBackupPlace place;
    PlayedOps played;
    int compares = 0;
    const std::string bootWim = Pattern(4000, 1);
    const std::string winre = Pattern(6000, 2);
    const std::string built = Pattern(6500, 3);
    std::wstring backup, bootFolder, installed;

    Fixture() {
        settings.backup = true;
        settings.backupFolder = dir.File(L"CvwBackup");
        ::CreateDirectoryW(settings.backupFolder.c_str(), nullptr);
        place.programFolder = dir.File(L"prog");
        place.winreFolder = dir.File(L"Recovery");
        place.winreFileName = L"Winre.wim";
        place.winreAttributes = kHiddenSystem;
        place.hostBelow62 = true;
        backup = settings.backupFolder;
        bootFolder = place.programFolder + L"\\CVW_BootWIM";
        installed = place.winreFolder + L"\\Winre.wim";
        Plant(bootFolder + L"\\boot.wim", bootWim);
        Plant(bootFolder + L"\\QFWinRE.txt", "build text");
        Plant(bootFolder + L"\\CVW_BootWIM_Data", "boot store");
        Plant(installed, winre);
        ::SetFileAttributesW(installed.c_str(), kHiddenSystem);
        Plant(place.winreFolder + L"\\CVW_WinRE_Data", "winre store");
        auto real = played.ops.equal;
        played.ops.equal = [this, real](const std::wstring& a, const std::wstring& b, WorkerState* s, int32_t stage) {
            ++compares;
            return real(a, b, s, stage);
        };
    }
    bool Backup(int type) { return BackupCvwBuild(type, nullptr, settings, place, played.ops); }
    bool Restore(int type) { return RestoreCvwBuild(type, nullptr, settings, place, played.ops); }
    std::wstring Sub(int type) const { return backup + (type == 4 ? L"\\CVW_BootWIM_Backup" : L"\\CVW_WinRE_Backup"); }
    uint32_t Attributes(const std::wstring& path) const { return ::GetFileAttributesW(path.c_str()); }
    bool HiddenSystem() const { return (Attributes(installed) & kHiddenSystem) == kHiddenSystem; }
    // Copy faults for copies whose target (or, with fromBackup, source) ends
    // with tail.
    static bool Ends(const std::wstring& path, const std::wstring& tail) {
        return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    }
    void FailCopyTo(const std::wstring& tail, bool fromBackup = false) {
        played.copyFault = [tail, fromBackup](const std::wstring& s, const std::wstring& t, uint32_t& e) {
            if (!Ends(fromBackup ? s : t, tail)) return -1;
            e = ERROR_DISK_FULL;
            return 0;
        };
    }
    void WriteWrongTo(const std::wstring& tail, const std::string& bytes, bool fromBackup = false) {
        played.copyFault = [tail, bytes, fromBackup](const std::wstring& s, const std::wstring& t, uint32_t&) {
            if (!Ends(fromBackup ? s : t, tail)) return -1;
            ::SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_NORMAL);
            test::WriteBytes(t, bytes);
            return 1;
        };
    }
};

void Write(Fixture&, const std::wstring& path, const std::string& bytes) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::WriteBytes(path, bytes);
}

}  // namespace

TEST(CvwBackup, WhenItDoesNothingAndItsFolderErrors) {
    {
        Fixture f;
        f.settings.backup = false;
        EXPECT_FALSE(f.Backup(4));
        EXPECT_FALSE(f.Restore(5));
        f.settings.backup = true;
        EXPECT_FALSE(f.Backup(2));
        EXPECT_FALSE(f.Restore(0));
        EXPECT_EQ(f.log.Text(), "<missing>");  // not one line
    }
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        const char* line;
    } cases[] = {
        {"empty folder", [](Fixture& f) { f.settings.backupFolder.clear(); }, "Error: Backup WIM folder not specified"},
        {"missing folder", [](Fixture& f) { f.settings.backupFolder += L"\\none"; }, "Error: Backup WIM folder invalid"},
        {"a file in the subfolder's place", [](Fixture& f) { Plant(f.Sub(4), "file"); },
         "Error: Unable to create sub-folder for backup WIM"},
        {"a folder path too long to form", [](Fixture& f) {
             std::wstring deep = f.backup;
             while (deep.size() < kCvwMaxPath - 10) {
                 deep += L"\\" + std::wstring(100, L'd');
                 ::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr);
             }
             f.settings.backupFolder = deep;
         },
         "Error: Unable to create sub-folder for backup WIM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(f);
        EXPECT_FALSE(f.Backup(4));
        EXPECT_TRUE(f.log.Has("Backing up CVW BootWIM WIM"));
        EXPECT_TRUE(f.log.Has(c.line)) << f.log.Text();
    }
    Fixture f;
    EXPECT_FALSE(f.Restore(4));
    EXPECT_TRUE(f.log.Has("Restoring CVW BootWIM WIM"));
    EXPECT_TRUE(f.log.Has("Error: Backup folder doesn't exist"));
}

TEST(CvwBackup, BackupOfEachModeHoldsOnlyItsOwnFiles) {
    for (bool below62 : {true, false}) {
        SCOPED_TRACE(below62 ? "Windows 7" : "Windows 10");
        Fixture f;
        f.place.hostBelow62 = below62;
        Plant(f.Sub(4) + L"\\winre.wim", "old");
        Plant(f.Sub(4) + L"\\CVW_WinRE_Data", "old");
        Plant(f.Sub(4) + L"\\CVW_BootWIM_Data.LOG1", "old");
        ::SetFileAttributesW((f.bootFolder + L"\\boot.wim").c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(f.Backup(4));
        EXPECT_TRUE(f.log.Has("Backing up CVW BootWIM WIM"));
        EXPECT_TRUE(f.log.Has("Backup of WIM completed"));
        EXPECT_TRUE(Content(f.Sub(4) + L"\\boot.wim") == f.bootWim);
        EXPECT_EQ(f.Attributes(f.Sub(4) + L"\\boot.wim") & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_EQ(Content(f.Sub(4) + L"\\QFWinRE.txt"), "build text");
        EXPECT_EQ(test::Exists(f.Sub(4) + L"\\CVW_BootWIM_Data"), below62);
        for (const wchar_t* gone : {L"winre.wim", L"CVW_WinRE_Data", L"CVW_BootWIM_Data.LOG1"})
            EXPECT_FALSE(test::Exists(f.Sub(4) + L"\\" + gone)) << gone;
        EXPECT_EQ(f.compares, 1);
    }
    // CVW WinRE from an installed file of another name, kept as winre.wim.
    Fixture f;
    f.place.winreFileName = L"winre.dat";
    Plant(f.place.winreFolder + L"\\winre.dat", f.built);
    f.settings.verifyBackup = false;
    EXPECT_TRUE(f.Backup(5));
    EXPECT_TRUE(f.log.Has("Backing up CVW WinRE WIM"));
    EXPECT_TRUE(Content(f.Sub(5) + L"\\winre.wim") == f.built);
    EXPECT_EQ(Content(f.Sub(5) + L"\\CVW_WinRE_Data"), "winre store");
    EXPECT_EQ(f.compares, 0);
}

TEST(CvwBackup, FailedBackupStepsLeaveNoUsableBackup) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> fault;
        const char* line;
        bool wimKept;
    } cases[] = {
        {"copy fails", [](Fixture& f) { f.FailCopyTo(L"_Backup\\boot.wim"); }, "Error: Backup of WIM failed (0x1)", false},
        {"size differs", [](Fixture& f) { f.WriteWrongTo(L"_Backup\\boot.wim", "short"); },
         "Error: Backup of WIM failed (0x2)", false},
        {"bytes differ",
         [](Fixture& f) {
             std::string wrong = f.bootWim;
             wrong[10] ^= 1;
             f.WriteWrongTo(L"_Backup\\boot.wim", wrong);
         },
         "Error: Compare failed on backup WIM", false},
        {"data store copy fails", [](Fixture& f) { f.FailCopyTo(L"\\CVW_BootWIM_Data"); },
         "Error: Backup of WIM data failed (0x1)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.fault(f);
        EXPECT_FALSE(f.Backup(4));
        EXPECT_TRUE(f.log.Has(c.line)) << f.log.Text();
        EXPECT_EQ(f.log.Has("Backup of WIM completed"), c.wimKept);
        EXPECT_EQ(test::Exists(f.Sub(4) + L"\\boot.wim"), c.wimKept);
    }
}

TEST(CvwBackup, RestoreOfTheBootWimReplacesItsFiles) {
    Fixture f;
    ASSERT_TRUE(f.Backup(4));
    FILETIME before{};
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(::GetFileAttributesExW((f.Sub(4) + L"\\boot.wim").c_str(), GetFileExInfoStandard, &data));
        before = data.ftLastWriteTime;
    }
    Write(f, f.bootFolder + L"\\boot.wim", "a newer build");
    Write(f, f.bootFolder + L"\\QFWinRE.txt", "newer text");
    Plant(f.bootFolder + L"\\CVW_BootWIM_Data.LOG2", "log");
    ASSERT_TRUE(f.Restore(4));
    EXPECT_TRUE(f.log.Has("Restore of WIM completed"));
    EXPECT_TRUE(Content(f.bootFolder + L"\\boot.wim") == f.bootWim);
    EXPECT_EQ(Content(f.bootFolder + L"\\QFWinRE.txt"), "build text");
    EXPECT_EQ(Content(f.bootFolder + L"\\CVW_BootWIM_Data"), "boot store");
    EXPECT_FALSE(test::Exists(f.bootFolder + L"\\CVW_BootWIM_Data.LOG2"));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW((f.bootFolder + L"\\boot.wim").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(::CompareFileTime(&data.ftLastWriteTime, &before), 0);  // the rebuild test compares it
}

TEST(CvwBackup, RestoreOfTheWinREPutsThePreviousFileBackOnEveryFailure) {
    constexpr uint64_t kMiB = 1048576;
    struct Case {
        const char* name;
        std::function<void(Fixture&)> fault;
        const char* line;  // nullptr: restored
        bool storeBack;
    } cases[] = {
        {"free space exactly too little",
         [](Fixture& f) {
             f.played.ops.freeBytes = [&f](const std::wstring&, uint64_t& b) {
                 b = f.winre.size() + kMiB - f.built.size();
                 return true;
             };
         },
         "Error: Insufficient disk space available on WinRE partition to copy updated winre.wim.", false},
        {"one byte more is enough",
         [](Fixture& f) {
             f.played.ops.freeBytes = [&f](const std::wstring&, uint64_t& b) {
                 b = f.winre.size() + kMiB - f.built.size() + 1;
                 return true;
             };
         },
         nullptr, true},
        {"size unreadable",
         [](Fixture& f) {
             auto real = f.played.ops.size;
             f.played.ops.size = [&f, real](const std::wstring& p, uint64_t& s) { return p != f.installed && real(p, s); };
         },
         "Error: Unable to determine available disk space for WinRE update.", false},
        {"safety copy fails", [](Fixture& f) { f.FailCopyTo(L"\\backup_winre.wim"); }, "Error: Restore of WIM failed (0x1)",
         false},
        {"copy fails", [](Fixture& f) { f.FailCopyTo(L"_Backup\\winre.wim", true); }, "Error: Restore of WIM failed (0x1)",
         false},
        {"copy differs",
         [](Fixture& f) {
             std::string wrong = f.winre;
             wrong[100] ^= 1;
             f.WriteWrongTo(L"_Backup\\winre.wim", wrong, true);
         },
         "Error: Compare failed on restored WIM", false},
        {"restored", [](Fixture&) {}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.Backup(5));  // the backup holds winre and its store
        Write(f, f.installed, f.built);
        ::SetFileAttributesW(f.installed.c_str(), kHiddenSystem);
        ::DeleteFileW((f.place.winreFolder + L"\\CVW_WinRE_Data").c_str());
        c.fault(f);
        const bool restored = f.Restore(5);
        EXPECT_EQ(restored, c.line == nullptr);
        if (c.line) {
            EXPECT_TRUE(f.log.Has(c.line)) << f.log.Text();
        }
        EXPECT_TRUE(Content(f.installed) == (restored ? f.winre : f.built));
        EXPECT_TRUE(f.HiddenSystem());
        EXPECT_FALSE(test::Exists(f.Sub(5) + L"\\backup_winre.wim"));
        EXPECT_EQ(test::Exists(f.place.winreFolder + L"\\CVW_WinRE_Data"), c.storeBack);
        EXPECT_TRUE(Content(f.Sub(5) + L"\\winre.wim") == f.winre);  // the backup is never changed
    }
}

// Windows 8 and later keep no data store, so none comes back.
TEST(CvwBackup, NoDataStoreFromWindows8On) {
    Fixture f;
    f.place.hostBelow62 = false;
    ASSERT_TRUE(f.Backup(5));
    EXPECT_FALSE(test::Exists(f.Sub(5) + L"\\CVW_WinRE_Data"));
    ::DeleteFileW((f.place.winreFolder + L"\\CVW_WinRE_Data").c_str());
    ASSERT_TRUE(f.Restore(5));
    EXPECT_FALSE(test::Exists(f.place.winreFolder + L"\\CVW_WinRE_Data"));
}
