#include <gtest/gtest.h>

#include "discovery/BcdParse.h"
#include "support/Fixtures.h"

using namespace qf;
using qf::test::FixtureLines;

namespace {
const wchar_t kRecoveryId[] = L"{a1f0e3c2-5b7d-11ee-9c4a-8f2d6e1b3a70}";
}

TEST(BcdParse, RecoveryEntryDevice) {
    struct Case {
        const char* fixture;
        const wchar_t* recoveryId;  // empty: none
        bool parsed;
        const wchar_t* device;
        const wchar_t* folder;
        const wchar_t* file;
    } cases[] = {
        {"bcd/enum-all-letter.txt", kRecoveryId, true, L"C:", L"\\Recovery\\WindowsRE", L"Winre.wim"},
        {"bcd/enum-all-ntdevice.txt", kRecoveryId, true, L"\\Device\\HarddiskVolume1", L"\\Recovery\\WindowsRE", L"Winre.wim"},
        {"bcd/enum-all-volume.txt", kRecoveryId, true, L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}",
         L"\\Recovery\\WindowsRE", L"Winre.wim"},
        // The recovery loader listed before {current}, no text after the file name.
        {"bcd/enum-all-order.txt", kRecoveryId, true, L"C:", L"\\Recovery\\WindowsRE", L"winre.wim"},
        {"bcd/enum-all-no-recovery.txt", L"", false, L"", L"", L""},
        {"bcd/enum-all-dangling.txt", kRecoveryId, false, L"", L"", L""},
        {"bcd/enum-all-nobracket.txt", kRecoveryId, false, L"", L"", L""},
        {"bcd/enum-all-empty-after.txt", kRecoveryId, false, L"", L"", L""},
        {"bcd/error-access-denied.txt", L"", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<std::wstring> lines = FixtureLines(c.fixture);
        std::wstring id = FindRecoverySequence(lines);
        EXPECT_EQ(id, c.recoveryId);
        RamdiskPath path;
        EXPECT_EQ(FindRamdiskPath(lines, id, path), c.parsed);
        EXPECT_EQ(path.device, c.device);
        EXPECT_EQ(path.folderPart, c.folder);
        EXPECT_EQ(path.fileName, c.file);
    }
}

TEST(BcdParse, DeviceValueForms) {
    struct Case {
        const wchar_t* value;
        bool parsed;
        const wchar_t* device;
        const wchar_t* folder;
        const wchar_t* file;
    } cases[] = {
        {L"ramdisk=[C:]\\Recovery\\WindowsRE\\Winre.wim,{a1f0e3c3-5b7d-11ee-9c4a-8f2d6e1b3a70}", true, L"C:",
         L"\\Recovery\\WindowsRE", L"Winre.wim"},
        {L"ramdisk=[D:]\\a,b\\Winre.wim,{x},y", true, L"D:", L"\\a,b", L"Winre.wim"},
        {L"ramdisk=[C:]Winre.wim", true, L"C:", L"", L"Winre.wim"},
        {L"ramdisk=[C:]\\Winre.wim   ", true, L"C:", L"", L"Winre.wim"},
        {L"ramdisk=[C:]", false, L"", L"", L""},
        {L"ramdisk=[C:\\Recovery\\Winre.wim", false, L"", L"", L""},
        {L"partition=C:", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
        RamdiskPath path;
        EXPECT_EQ(ParseRamdiskDevice(std::wstring(L"device                  ") + c.value, path), c.parsed);
        EXPECT_EQ(path.device, c.device);
        EXPECT_EQ(path.folderPart, c.folder);
        EXPECT_EQ(path.fileName, c.file);
    }
}

TEST(BcdParse, RamdiskWithoutFileName) {
    RamdiskPath path;
    EXPECT_FALSE(ParseRamdiskDevice(L"device                  ramdisk=[C:]\\Recovery\\,{x}", path));
    EXPECT_TRUE(path.device.empty());
}

TEST(BcdParse, BootManagerDevice) {
    EXPECT_EQ(ParseBootManagerDevice(FixtureLines("bcd/enum-bootmgr.txt")), L"C:");
    EXPECT_EQ(ParseBootManagerDevice(FixtureLines("bcd/enum-bootmgr-ntdevice.txt")), L"\\Device\\HarddiskVolume1");
    EXPECT_EQ(ParseBootManagerDevice(FixtureLines("bcd/error-access-denied.txt")), L"");
    // The first output line is never the device line; a value without "=" gives nothing.
    EXPECT_EQ(ParseBootManagerDevice({L"device                  partition=D:", L"device                  partition=E:"}), L"E:");
    EXPECT_EQ(ParseBootManagerDevice({L"", L"device                  unknown"}), L"");
}

TEST(BcdParse, IdentifierByDescription) {
    std::vector<std::wstring> lines = FixtureLines("bcd/enum-all-letter.txt");
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Recovery Environment"), kRecoveryId);
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows 10"), L"{current}");
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Recovery"), kRecoveryId);  // the first entry that matches
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Memory Diagnostic"), L"{memdiag}");
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"windows recovery environment"), L"");  // case-sensitive
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"QFWinRE Boot"), L"");
}

TEST(BcdParse, VolumeNames) {
    std::wstring query;
    EXPECT_TRUE(VolumeNameForQuery(L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}\\", query));
    EXPECT_EQ(query, L"Volume{00000000-0000-0000-0000-000000000043}");
    EXPECT_FALSE(VolumeNameForQuery(L"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}", query));
    EXPECT_FALSE(VolumeNameForQuery(L"C:\\", query));
    EXPECT_TRUE(IsNtDeviceName(L"\\device\\HarddiskVolume3"));
    EXPECT_FALSE(IsNtDeviceName(L"C:"));
}
