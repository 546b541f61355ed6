#include <windows.h>

#include <gtest/gtest.h>

#include "discovery/BcdParse.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::FixtureLines;

namespace {
const wchar_t kRecoveryId[] = L"{a1f0e3c2-5b7d-11ee-9c4a-8f2d6e1b3a70}";
const wchar_t kOptionsId[] = L"{a1f0e3c3-5b7d-11ee-9c4a-8f2d6e1b3a70}";
const wchar_t kUserEntryId[] = L"{a1f0e3c4-5b7d-11ee-9c4a-8f2d6e1b3a70}";

// A listing as bcdedit writes it on a localized system: in the console's
// OEM code page, decoded here with that code page.
std::vector<std::wstring> LocalizedLines(const char* fixture, UINT codePage) {
    std::string bytes = qf::test::ReadBytes(qf::test::FixturePath(fixture));
    int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, 0);
    EXPECT_GT(length, 0) << fixture << " is not in code page " << codePage;
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start - (end > start && text[end - 1] == L'\r' ? 1 : 0)));
    return lines;
}
}  // namespace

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

// Localized bcdedit names the identifier element in the system's language,
// and in Japanese and Chinese its value starts before column 24; entry
// titles differ too. Element names and values stay as they are.
TEST(BcdParse, LocalizedListings) {
    struct Case {
        const char* fixture;
        UINT codePage;
        const wchar_t* userEntry;  // a description with letters of that language
    } cases[] = {
        {"bcd/enum-all-de.txt", 850, L"Windows 10 (Pr\u00fcfung)"},
        {"bcd/enum-all-fr.txt", 850, L"Windows 10 (\u00e9quipe)"},
        {"bcd/enum-all-ja.txt", 932, L"Windows 10 (\u691c\u67fb)"},
        {"bcd/enum-all-zh.txt", 936, L"Windows 10 (\u6d4b\u8bd5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<std::wstring> lines = LocalizedLines(c.fixture, c.codePage);
        ASSERT_GT(lines.size(), 60u);
        EXPECT_EQ(FindRecoverySequence(lines), kRecoveryId);
        RamdiskPath path;
        EXPECT_TRUE(FindRamdiskPath(lines, kRecoveryId, path));
        EXPECT_EQ(path.device, L"C:");
        EXPECT_EQ(path.folderPart, L"\\Recovery\\WindowsRE");
        EXPECT_EQ(path.fileName, L"Winre.wim");
        EXPECT_EQ(ParseBootManagerDevice(lines), L"C:");
        EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Recovery Environment"), kRecoveryId);
        EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Boot Manager"), L"{bootmgr}");
        EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Recovery"), kRecoveryId);
        EXPECT_EQ(ParseIdentifierByDescription(lines, c.userEntry), kUserEntryId);
        EXPECT_LT(FindBcdEntry(lines, kUserEntryId), lines.size());
        EXPECT_EQ(ParseIdentifierByDescription(lines, L"QFWinRE Boot"), L"");
    }
}

// Cut off while bcdedit wrote it: the recovery entry lost its identifier
// line (its device line, which names the ramdisk options' identifier,
// follows the dashes) and the output ends inside the next identifier line.
TEST(BcdParse, DamagedLocalizedListing) {
    std::vector<std::wstring> lines = LocalizedLines("bcd/enum-all-de-broken.txt", 850);
    EXPECT_EQ(FindRecoverySequence(lines), kRecoveryId);
    RamdiskPath path;
    EXPECT_FALSE(FindRamdiskPath(lines, kRecoveryId, path));
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows Recovery Environment"), L"");
    EXPECT_EQ(FindBcdEntry(lines, kOptionsId), lines.size());
    EXPECT_EQ(FindBcdEntry(lines, kUserEntryId), lines.size());
    EXPECT_EQ(ParseIdentifierByDescription(lines, L"Windows 10"), L"{current}");
}

TEST(BcdParse, IdentifierLineValue) {
    struct Case {
        const wchar_t* line;
        const wchar_t* value;
    } cases[] = {
        {L"identifier              {current}", L"{current}"},
        {L"Bezeichner              {bootmgr}  ", L"{bootmgr}"},
        {L"\u8b58\u5225\u5b50                  {memdiag}", L"{memdiag}"},  // padded by its bytes
        {L"identifier {x}", L"{x}"},
        {L"device                  ramdisk=[C:]\\Recovery\\Winre.wim,{a}", L""},
        {L"Bezeichner              {a1f0e", L"{a1f0e"},  // cut off: matches no whole identifier
        {L"description             Windows 10", L""},
        {L"{bootmgr}", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(BcdIdentifierValue(c.line), c.value);
    }
}
