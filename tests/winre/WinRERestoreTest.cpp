// The installed WinRE restore on real files: a program folder with its
// backup, an installed WinRE with the program's recovery customization,
// and a Windows folder with its own copy of the customization.
#include <gtest/gtest.h>

#include "build/BuildConfig.h"
#include "winre/WinRERestore.h"
#include "WinRETestFiles.h"

using namespace qf;
using namespace qf::winretest;

namespace {

constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// Recognised as the program's own customization. The second test swaps in another vendor's text,
// which must survive the restore.
const char kOurs[] = "<BootShell><WinRETool locale=\"en-us\"><Name>Corvane Rescue</Name></WinRETool></BootShell>";
// Planted with state 1, so a state 0 found later by OemToolReset shows that the restore rewrote
// the file.
const char kReAgent[] = "<?xml version='1.0'?>\r\n<WindowsRE version=\"2.0\">\r\n<OemTool state=\"1\"/>\r\n</WindowsRE>\r\n";

// A complete installation in a temporary folder. Members are destroyed in reverse order, so dir
// must stay first: the log gives back its path and the sink drains while the folder still exists.
// The faults capture the fixture by reference, so it has to stay where it was built.
struct Fixture {
    test::TempDir dir;
    TestLog log{dir.File(L"test.log")};
    NoteSink sink;
    WorkerState state;
    BuildConfig config;
    PlayedOps played;
    // The sizes matter as well as the bytes. The backup (6000) is smaller than the installed file
    // (9000), so the case about missing disk space has to plant a larger backup.
    const std::string original = Pattern(6000, 7);
    const std::string built = Pattern(9000, 8);
    std::wstring installed, backup, kept, recovery;

    Fixture() {
        state.window = sink.Window();
        config.programFolder = dir.File(L"prog");
        config.windowsFolder = dir.File(L"win");
        config.winreFolder = dir.File(L"Recovery");
        config.winreFileName = L"Winre.wim";
        config.winreAttributes = kHiddenSystem;
        installed = config.winreFolder + L"\\Winre.wim";
        backup = config.programFolder + L"\\WinRE_Backup\\winre.wim";
        kept = config.programFolder + L"\\WinRE_Backup\\__backup_winre.wim";
        recovery = config.windowsFolder + L"\\System32\\Recovery";
        Plant(backup, original);
        Plant(installed, built);
        ::SetFileAttributesW(installed.c_str(), kHiddenSystem);
        Plant(config.winreFolder + L"\\CVW_WinRE_Data", "store");
        // Both folders get the same pair of files, so the removal can be checked in the WinRE
        // folder and in the Windows folder separately.
        for (const std::wstring& folder : {config.winreFolder, recovery}) {
            Plant(folder + L"\\ReCustomization.xml", kOurs);
            Plant(folder + L"\\ReAgent.xml", kReAgent);
        }
    }

    // The restore runs on the calling thread, so its notes are already queued when it returns and
    // one Drain collects them. The last note is the one judged; if none was posted, a default note
    // is returned.
    ProgressNote Restore() {
        RestoreInstalledWinRE(state, config, played.ops, 0);
        std::vector<ProgressNote> notes = sink.Drain();
        return notes.empty() ? ProgressNote{} : notes.back();
    }
    // Ask this of an existing file only. For a missing one GetFileAttributesW returns
    // INVALID_FILE_ATTRIBUTES, which has every bit set, and the answer would be true.
    bool HiddenSystem() const { return (::GetFileAttributesW(installed.c_str()) & kHiddenSystem) == kHiddenSystem; }
    // A missing ReAgent.xml reads as "<missing>" and so counts as not reset.
    bool OemToolReset(const std::wstring& folder) const {
        return Content(folder + L"\\ReAgent.xml").find("<OemTool state=\"0\"/>") != std::string::npos;
    }
};

// What lies at the installed path afterwards: the built bytes, the original bytes, or no file.
enum class Ends { Before, Restored, Absent };

// Hidden, system or read-only attributes can make an overwriting open fail, so they are cleared
// first. For a file that does not exist yet the call fails without consequence.
void Write(const std::wstring& path, const std::string& bytes) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::WriteBytes(path, bytes);
}

}  // namespace

TEST(WinRERestore, FailuresLeaveThePreviousFileAndSuccessTheBackup) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> fault;
        const char* text;  // of the finished note, also logged
        Ends installed;
        // storeKept follows CVW_WinRE_Data: it survives the failures up to the safety copy and is
        // gone once the backup is being copied, even if the old WinRE is put back. keptLeft
        // follows the safety copy __backup_winre.wim.
        bool storeKept, keptLeft;
    } cases[] = {
        {"installed missing", [](Fixture& f) { ::SetFileAttributesW(f.installed.c_str(), 0x80); ::DeleteFileW(f.installed.c_str()); },
         "Error: Installed Winre.wim not found.", Ends::Absent, true, false},
        {"source missing", [](Fixture& f) { ::DeleteFileW(f.backup.c_str()); },
         "Error: Backup copy of winre.wim not found.", Ends::Before, true, false},
        {"free space unreadable", [](Fixture& f) { f.played.ops.freeBytes = [](const std::wstring&, uint64_t&) { return false; }; },
         "Error: Unable to determine available disk space.", Ends::Before, true, false},
        {"larger backup without room",
         [](Fixture& f) {
             // The backup has 1057576 bytes and needs 1 MiB more, 2106152. Free space of 2097151
             // plus the 9000 installed bytes gives 2106151.
             Plant(f.backup, Pattern(9000 + 1048576, 9));
             f.played.ops.freeBytes = [](const std::wstring&, uint64_t& b) {
                 b = 2 * 1048576 - 1;  // free + installed: one byte short of backup + 1 MiB
                 return true;
             };
         },
         "Error: Insufficient disk space available on WinRE partition.", Ends::Before, true, false},
        {"safety copy fails",
         [](Fixture& f) {
             // Chosen by target, so just the copy to the safety location fails; -1 hands the
             // others to the real copy. ERROR_DISK_FULL is 112, the 0x70 in the expected text.
             f.played.copyFault = [&f](const std::wstring&, const std::wstring& t, uint32_t& e) {
                 if (t != f.kept) return -1;
                 e = ERROR_DISK_FULL;
                 return 0;
             };
         },
         "Error: Copy of installed winre.wim to backup location failed. (0x70)", Ends::Before, true, false},
        {"copy fails",
         [](Fixture& f) {
             // Chosen by source. The safety copy and the put-back read from other files and run
             // for real, which is why the built bytes can return.
             f.played.copyFault = [&f](const std::wstring& s, const std::wstring&, uint32_t& e) {
                 if (s != f.backup) return -1;
                 e = ERROR_DISK_FULL;
                 return 0;
             };
         },
         "Error: Copy of backup winre.wim to installed location failed. (0x70)", Ends::Before, false, false},
        {"copy differs",
         [](Fixture& f) {
             // The damaged copy keeps the length of 6000 (3000 + 1 + 2999) and reports success, so
             // only comparing the contents can expose it. The byte replaced at 3000 is 30, and '!'
             // is 33.
             f.played.copyFault = [&f](const std::wstring& s, const std::wstring& t, uint32_t&) {
                 if (s != f.backup) return -1;
                 Write(t, f.original.substr(0, 3000) + "!" + f.original.substr(3001));
                 return 1;
             };
         },
         "Error: Compare failed on restored copy of winre.wim.", Ends::Before, false, false},
        {"copy and put-back fail",
         [](Fixture& f) {
             // Both the copy of the backup and the put-back write to the installed path, so
             // choosing by target breaks the two together. The safety copy has another target and
             // succeeds.
             f.played.copyFault = [&f](const std::wstring&, const std::wstring& t, uint32_t& e) {
                 if (t != f.installed) return -1;
                 e = ERROR_WRITE_FAULT;
                 return 0;
             };
         },
         "Error: Unable to put back the installed WinRE; a copy is kept in ", Ends::Absent, false, true},
        {"restored", [](Fixture&) {}, "Restore complete", Ends::Restored, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since a fault changes files and operations that the next
        // case needs intact.
        Fixture f;
        c.fault(f);
        const ProgressNote last = f.Restore();
        EXPECT_EQ(last.kind, kNoteFinished);
        const bool ok = c.installed == Ends::Restored;
        EXPECT_EQ(last.code, ok ? 0 : 2);
        // Position 0 means the text is a prefix. This lets the put-back error be followed by the
        // path of the kept copy.
        EXPECT_EQ(last.text.find(std::wstring(c.text, c.text + strlen(c.text))), 0u);
        EXPECT_TRUE(f.log.Has(ok ? "Restore completed successfully" : c.text)) << f.log.Text();
        switch (c.installed) {
            case Ends::Before: EXPECT_TRUE(Content(f.installed) == f.built); break;
            case Ends::Restored: EXPECT_TRUE(Content(f.installed) == f.original); break;
            case Ends::Absent: EXPECT_FALSE(test::Exists(f.installed)); break;
        }
        // HiddenSystem has no meaning for a missing file.
        if (c.installed != Ends::Absent) {
            EXPECT_TRUE(f.HiddenSystem());
        }
        EXPECT_EQ(test::Exists(f.config.winreFolder + L"\\CVW_WinRE_Data"), c.storeKept);
        EXPECT_EQ(test::Exists(f.kept), c.keptLeft);
        // With the installed file gone, this is the last copy of the previous WinRE, so its bytes
        // must be the built ones.
        if (c.keptLeft) {
            EXPECT_TRUE(Content(f.kept) == f.built);
        }
        // The backup itself is never changed.
        if (test::Exists(f.backup)) {
            EXPECT_NE(Content(f.backup), f.built);
        }
        // Only a restore that succeeded removes the customization.
        for (const std::wstring& folder : {f.config.winreFolder, f.recovery}) {
            EXPECT_EQ(test::Exists(folder + L"\\ReCustomization.xml"), !ok);
            EXPECT_EQ(f.OemToolReset(folder), ok);
        }
    }
}

TEST(WinRERestore, SourceChoiceSpaceAndOtherVendorsCustomization) {
    {
        // Another vendor's customization stays; a smaller source needs no room.
        Fixture f;
        Plant(f.config.winreFolder + L"\\ReCustomization.xml", "<Name>Other Vendor Recovery</Name>");
        // With no free space the restore still succeeds, because 6000 bytes replace 9000.
        f.played.ops.freeBytes = [](const std::wstring&, uint64_t& b) {
            b = 0;
            return true;
        };
        EXPECT_EQ(f.Restore().code, 0);
        EXPECT_TRUE(Content(f.installed) == f.original);
        EXPECT_TRUE(f.log.Has("Customization not found (removal skipped)"));
        EXPECT_TRUE(f.log.Has("Removing Windows WinRE customization"));
        // The step is announced in the log but removes nothing. The Windows folder still holds the
        // program's own customization, and that is expected to stay too.
        EXPECT_FALSE(f.log.Has("Customization removed"));
        EXPECT_TRUE(test::Exists(f.config.winreFolder + L"\\ReCustomization.xml"));
        EXPECT_TRUE(test::Exists(f.recovery + L"\\ReCustomization.xml"));
        EXPECT_FALSE(f.OemToolReset(f.config.winreFolder));
    }
    {
        // The selected WIM replaces the WinRE only when that is allowed.
        Fixture f;
        const std::string selected = Pattern(4000, 11);
        f.config.useSelectedWim = true;
        f.config.selectedWim = f.dir.File(L"selected.wim");
        Plant(f.config.selectedWim, selected);
        // useSelectedWim alone is not enough: the backup is restored. The log pair gives
        // useSelectedWim first and the permission second.
        f.Restore();
        EXPECT_TRUE(Content(f.installed) == f.original);
        EXPECT_TRUE(f.log.Has("Restoring WinRE backup (1,0)"));

        // g opens its log while f is alive. It is destroyed before f, so the log paths are given
        // back in the right order.
        Fixture g;
        g.config.useSelectedWim = g.config.allowUserWimReplaceWinRE = true;
        g.config.selectedWim = g.dir.File(L"selected.wim");
        Plant(g.config.selectedWim, selected);
        EXPECT_EQ(g.Restore().code, 0);
        EXPECT_TRUE(Content(g.installed) == selected);
        EXPECT_TRUE(g.log.Has("Restoring WinRE backup (1,1)"));
    }
    {
        // A selected WIM that is the installed file itself: it ends as it was.
        Fixture f;
        f.config.useSelectedWim = f.config.allowUserWimReplaceWinRE = true;
        // Source and target are one file here. The restore must fail without losing the bytes or
        // the attributes, and must clear away its safety copy.
        f.config.selectedWim = f.installed;
        EXPECT_EQ(f.Restore().code, 2);
        EXPECT_TRUE(Content(f.installed) == f.built);
        EXPECT_TRUE(f.HiddenSystem());
        EXPECT_FALSE(test::Exists(f.kept));
    }
}
