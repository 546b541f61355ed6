// The requirements check's decisions on plain records.
#include <gtest/gtest.h>

#include "modes/RequirementsRules.h"

using namespace qf;

namespace {

WimInfo Wim(int major, int minor, int build, int spBuild, int spLevel, int architecture = kWimArchX64) {
    WimInfo info;
    info.major = major;
    info.minor = minor;
    info.build = build;
    info.servicePackBuild = spBuild;
    info.servicePackLevel = spLevel;
    info.architecture = architecture;
    return info;
}

FileVersion Read(int a, int b, int c, int d) {
    FileVersion v = VersionOf(a, b, c, d);
    v.status = kVersionRead;
    return v;
}

ImageProgramEntry Entry(bool present, int p1, int p2, int p3, int p4, bool is64 = false) {
    ImageProgramEntry e;
    e.present = present;
    e.p1 = p1;
    e.p2 = p2;
    e.p3 = p3;
    e.p4 = p4;
    e.is64Bit = is64;
    return e;
}

}  // namespace

TEST(RequirementsRules, BackupNeeded) {
    const WimInfo backup = Wim(10, 0, 19041, 1, 0);
    struct Case {
        const char* name;
        bool located, exists;
        WimInfo installed;
        bool needed;
    } cases[] = {
        {"no WinRE located", false, false, Wim(10, 0, 19041, 1, 0), false},
        {"no backup yet", true, false, Wim(10, 0, 19041, 1, 0), true},
        {"installed version unread", true, true, Wim(0, 0, 0, 0, 0), true},
        {"newer build", true, true, Wim(10, 0, 19045, 1, 0), true},
        {"newer service pack build", true, true, Wim(10, 0, 19041, 3636, 0), true},
        {"newer service pack level", true, true, Wim(10, 0, 19041, 1, 1), true},
        {"equal", true, true, Wim(10, 0, 19041, 1, 0), false},
        {"older", true, true, Wim(6, 3, 9600, 16384, 0), false},
        {"older build, newer service pack", true, true, Wim(10, 0, 19040, 9999, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupNeeded(c.located, c.exists, c.installed, backup), c.needed) << c.name;
}

TEST(RequirementsRules, VersionedBackupPath) {
    EXPECT_EQ(VersionedBackupPath(L"C:\\QFWinPE", Wim(6, 3, 9600, 16384, 0, kWimArchX64)),
              L"C:\\QFWinPE\\WinRE_Backup\\winre_x64_6.3.9600-16384.0.wim");
    EXPECT_EQ(VersionedBackupPath(L"C:\\QFWinPE", Wim(10, 0, 19041, 1, 2, kWimArchX86)),
              L"C:\\QFWinPE\\WinRE_Backup\\winre_x86_10.0.19041-1.2.wim");
    EXPECT_EQ(VersionedBackupPath(L"D:\\b", Wim(0, 0, 0, 0, 0, kWimArchNeither)), L"D:\\b\\WinRE_Backup\\winre_0.0.0-0.0.wim");
}

TEST(RequirementsRules, BuildStatusLine) {
    ImagePrograms full;
    full[kImageQFWinREBuild] = Entry(true, 10, 0, 19041, 1, true);
    full[kImageCorvane] = Entry(true, 3, 6, 1, 0);
    full[kImageOstrane] = Entry(false, 0, 0, 0, 0);
    full[kImageBrindle] = Entry(true, 1, 8, 0, 0);
    full[kImageCoppice] = Entry(true, 1, 2, 0, 0);  // never part of the line
    full[kImageVarnum] = Entry(true, 5, 1, 0, 0);
    full[kImageQFLauncher] = Entry(false, 1, 9, 3, 0);
    EXPECT_EQ(BuildStatusLine(full),
              L"[QFWinREx64] CVW=3.6.1.0;Ostrane-0.0.0.0;Brindle=1.8.0.0;Varnum=5.1.0.0;QFLauncher-1.9.3.0;");

    ImagePrograms markerOnly;
    markerOnly[kImageQFWinREBuild] = Entry(false, 10, 0, 19041, 1, false);
    EXPECT_EQ(BuildStatusLine(markerOnly),
              L"[QFWinRE(?)] CVW-0.0.0.0;Ostrane-0.0.0.0;Brindle-0.0.0.0;Varnum-0.0.0.0;QFLauncher-0.0.0.0;");

    ImagePrograms winpe;
    winpe[kImageQFWinPEBuild] = Entry(true, 0, 0, 0, 0, true);
    winpe[kImageCorvane] = Entry(true, 3, 6, 2, 0);
    EXPECT_EQ(BuildStatusLine(winpe),
              L"[QFWinPEx64] CVW=3.6.2.0;Ostrane-0.0.0.0;Brindle-0.0.0.0;Varnum-0.0.0.0;QFLauncher-0.0.0.0;");

    ImagePrograms plain;  // a standard WinRE with the maker's programs copied in by hand
    plain[kImageCorvane] = Entry(true, 3, 6, 1, 0);
    EXPECT_EQ(BuildStatusLine(plain), L"");
}

TEST(RequirementsRules, WinRECompatibility) {
    struct Case {
        const char* name;
        WimInfo backup;
        int major, minor;
        bool windows64;
        bool versionDiffers, architectureDiffers;
    } cases[] = {
        {"same", Wim(10, 0, 19041, 1, 0, kWimArchX64), 10, 0, true, false, false},
        {"other build only", Wim(10, 0, 22621, 1, 0, kWimArchX64), 10, 0, true, false, false},
        {"8.1 backup on 10", Wim(6, 3, 9600, 16384, 0, kWimArchX64), 10, 0, true, true, false},
        {"other minor", Wim(6, 2, 9200, 0, 0, kWimArchX64), 6, 3, true, true, false},
        {"x86 backup on 64-bit", Wim(10, 0, 19041, 1, 0, kWimArchX86), 10, 0, true, false, true},
        {"x64 backup on 32-bit", Wim(10, 0, 19041, 1, 0, kWimArchX64), 10, 0, false, false, true},
        {"unknown architecture", Wim(10, 0, 19041, 1, 0, kWimArchNeither), 10, 0, true, false, false},
        {"both", Wim(6, 1, 7601, 17514, 1, kWimArchX86), 10, 0, true, true, true},
    };
    for (const Case& c : cases) {
        WinRECompatibility r = CheckWinRECompatibility(c.backup, c.major, c.minor, c.windows64);
        EXPECT_EQ(r.versionDiffers, c.versionDiffers) << c.name;
        EXPECT_EQ(r.architectureDiffers, c.architectureDiffers) << c.name;
    }
}

TEST(RequirementsRules, DismVersion) {
    FileVersion unread;  // no version resource, or no file
    unread.status = kVersionNoResource;
    struct Case {
        const char* name;
        FileVersion dism;
        bool windows7OrLater;
        DismVerdict verdict;
    } cases[] = {
        {"Vista with the 7 AIK", Read(6, 1, 7600, 16385), false, DismVerdict::Usable},
        {"Vista with an 8 ADK", Read(6, 2, 9200, 16384), false, DismVerdict::Unsupported},
        {"Vista with a 10 ADK", Read(10, 0, 19041, 1), false, DismVerdict::Unsupported},
        {"Vista, unreadable", unread, false, DismVerdict::Unreadable},
        {"Windows 7 and later take any", Read(10, 0, 19041, 1), true, DismVerdict::Usable},
        {"Windows 10, unreadable", unread, true, DismVerdict::Unreadable},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckDismVersion(c.dism, c.windows7OrLater), c.verdict) << c.name;
}

TEST(RequirementsRules, Minimums) {
    FileVersion unversioned;
    unversioned.status = kVersionNoResource;
    FileVersion missing;
    missing.status = kVersionFileMissing;
    struct Case {
        const char* name;
        FileVersion version;
        FileVersion minimum;
        bool meets;
    } cases[] = {
        {"Corvane 3.0.49", Read(3, 0, 49, 9), MinimumCorvaneVersion(), false},
        {"Corvane 3.0.50", Read(3, 0, 50, 0), MinimumCorvaneVersion(), true},
        {"Corvane 3.1.0", Read(3, 1, 0, 0), MinimumCorvaneVersion(), true},
        {"QFLauncher 1.26", Read(1, 26, 9, 9), MinimumQFLauncherVersion(), false},
        {"QFLauncher 1.27", Read(1, 27, 0, 0), MinimumQFLauncherVersion(), true},
        {"QFLauncher 1.9.3 (below 1.27)", Read(1, 9, 3, 0), MinimumQFLauncherVersion(), false},
        {"QFLauncher unversioned", unversioned, MinimumQFLauncherVersion(), false},
        {"QFLauncher missing", missing, MinimumQFLauncherVersion(), false},
        {"Varnum 1.46", Read(1, 46, 0, 0), MinimumVarnumVersion(), false},
        {"Varnum 1.47", Read(1, 47, 0, 0), MinimumVarnumVersion(), true},
        {"Ignis 2.0.4", Read(2, 0, 4, 0), MinimumIgnisVersion(), false},
        {"Ignis 2.0.5", Read(2, 0, 5, 0), MinimumIgnisVersion(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(MeetsMinimum(c.version, c.minimum), c.meets) << c.name;
}
