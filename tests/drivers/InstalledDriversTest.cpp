/*
 * Runs CollectInstalledDrivers on a made-up Windows folder and class registry key, and compares
 * both the folders it returns and its trace lines. A test writes device instances, installed INFs
 * and store folders through the DriverHost helpers, picks one class with Only and then calls
 * Collect. An instance's INF is looked up in the driver store by content first; other versions are
 * then matched by class and by device ID or description. InfBelongsToDevice, which judges the
 * bytes of one INF, has its own table at the end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "drivers/InstalledDrivers.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

// The GUIDs name registry subkeys here in lower case, while NetInf writes its GUID in upper case,
// so a match has to ignore case.
const std::wstring kNet = L"{4d36e972-e325-11ce-bfc1-08002be10318}";
const std::wstring kHdc = L"{4d36e96a-e325-11ce-bfc1-08002be10318}";
const std::wstring kScsi = L"{4d36e97b-e325-11ce-bfc1-08002be10318}";

std::string NetInf(const std::string& models) {
    return "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Net\r\n"
           "ClassGUID={4D36E972-E325-11CE-BFC1-08002BE10318}\r\n[Models]\r\n" + models + "\r\n";
}

// Writes the little-endian mark FF FE and then a zero byte after each character, which is right
// for ASCII only.
std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    // The braces make a string of two characters, c and a zero. With parentheses c would be taken
    // as a count.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// A Windows folder with Inf and the driver store, and a class registry key
// below HKEY_CURRENT_USER.
class DriverHost : public ::testing::Test {
protected:
    DriverHost() {
        windows_ = dir_.File(L"Windows");
        // CreateDirectoryW makes one level at a time, so parents come before children; the empty
        // first entry is the Windows folder itself.
        for (const wchar_t* sub : {L"", L"\\Inf", L"\\System32", L"\\System32\\DriverStore",
                                   L"\\System32\\DriverStore\\FileRepository"})
            ::CreateDirectoryW((windows_ + sub).c_str(), nullptr);
        // The process ID keeps two runs at the same time from sharing, and deleting, one key.
        keyPath_ = L"Software\\QFWinPETest\\Class" + std::to_wstring(::GetCurrentProcessId());
        ::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr);
    }
    ~DriverHost() override {
        ::RegCloseKey(root_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str());
    }

    // Writes one device instance below its class key. A null argument leaves that value out of the
    // registry altogether, which is not the same as an empty string.
    void Instance(const std::wstring& guid, int number, const wchar_t* infPath, const wchar_t* deviceId,
                  const wchar_t* description) {
        wchar_t name[16];
        // Pads to four digits, so instance 3 becomes \0003, the form that the trace shows after
        // the class name.
        swprintf(name, 16, L"\\%04d", number);
        HKEY key = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // without the instance.
        ASSERT_EQ(::RegCreateKeyExW(root_, (guid + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // REG_SZ sizes are in bytes and include the terminator, hence the + 1 and the factor
        // sizeof(wchar_t).
        auto set = [&](const wchar_t* value, const wchar_t* text) {
            if (text)
                ::RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
        };
        set(L"InfPath", infPath);
        set(L"MatchingDeviceId", deviceId);
        set(L"DriverDesc", description);
        ::RegCloseKey(key);
    }
    void InstalledInf(const std::wstring& name, const std::string& bytes) { WriteBytes(windows_ + L"\\Inf\\" + name, bytes); }
    // A store folder with one INF and, unless withSys is off, a driver file.
    void StoreFolder(const std::wstring& folder, const std::wstring& inf, const std::string& bytes, bool withSys = true) {
        const std::wstring path = Store(folder);
        ::CreateDirectoryW(path.c_str(), nullptr);
        WriteBytes(path + L"\\" + inf, bytes);
        if (withSys) WriteBytes(path + L"\\driver.sys", "MZ");
    }
    std::wstring Store(const std::wstring& folder) const {
        return windows_ + L"\\System32\\DriverStore\\FileRepository\\" + folder;
    }
    // Collects with the rules of the one class named; the trace comes back sorted,
    // since the store's listing order is the file system's.
    std::vector<std::wstring> Collect(const std::vector<DriverClassRule>& rules, std::vector<std::wstring>& trace) {
        // The list starts with a stale entry: if CollectInstalledDrivers did not clear it, the
        // entry would turn up in the result and break the comparison.
        std::vector<std::wstring> folders{L"left from an earlier call"};
        CollectInstalledDrivers(rules, root_, windows_, folders, [&](const std::wstring& line) { trace.push_back(line); });
        std::sort(trace.begin(), trace.end());
        std::sort(folders.begin(), folders.end());
        return folders;
    }
    // Switches collecting on for the named class and off for the others, but keeps the whole list.
    // That is why tests can still reach HDC as rules[1] and SCSIAdapter as rules[2].
    static std::vector<DriverClassRule> Only(const wchar_t* className) {
        std::vector<DriverClassRule> rules = BuiltInDriverClassRules();
        for (DriverClassRule& rule : rules) rule.collect = rule.className == className;
        return rules;
    }
    // Lets a test write its expected lines in reading order and still compare them with the sorted
    // output of Collect.
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    TempDir dir_;
    std::wstring windows_;
    std::wstring keyPath_;
    HKEY root_ = nullptr;
};

// The installed file is called oem3.inf but the store holds it as bwnet.inf, so the first folder
// can be found only by equal content. The search for other versions follows from there.
TEST_F(DriverHost, VendorAdapterFoundByContentThenItsOtherVersions) {
    const std::string installed = NetInf("%Desc%=Install,PCI\\VEN_8086&DEV_1533");
    Instance(kNet, 0, L"oem3.inf", L"PCI\\VEN_8086&DEV_1533", L"Brightwave Gigabit Adapter");
    InstalledInf(L"oem3.inf", installed);
    StoreFolder(L"bwnet.inf_amd64_00aa", L"bwnet.inf", installed);
    // Other versions: by device ID (UTF-16), by description, another class,
    // the class line too late, another device; and a same-size INF of other content.
    StoreFolder(L"bwnet.inf_amd64_00bb", L"bwnet.inf", Utf16(NetInf("%D%=I,pci\\ven_8086&dev_1533")));
    // This version lacks the device ID and matches by description alone. Its file name is in upper
    // case and it has no driver.sys, and it is still accepted.
    StoreFolder(L"bwnet.inf_amd64_00cc", L"BWNET.INF", NetInf("Desc=\"Brightwave Gigabit Adapter\""), false);
    std::string otherClass = NetInf("%Desc%=Install,PCI\\VEN_8086&DEV_1533");
    // Changes the GUID from 4D36E972 to 4D36E96A but leaves Class=Net in place, so the folder is
    // refused on the GUID and not on the class name.
    otherClass.replace(otherClass.find("4D36E972"), 8, "4D36E96A");
    StoreFolder(L"bwnet.inf_amd64_00dd", L"bwnet.inf", otherClass);
    std::string late;
    for (int i = 0; i < 30; ++i) late += ";\r\n";
    StoreFolder(L"bwnet.inf_amd64_00ee", L"bwnet.inf", late + NetInf("PCI\\VEN_8086&DEV_1533"));
    StoreFolder(L"bwnet.inf_amd64_00ff", L"bwnet.inf", NetInf("%Desc%=Install,PCI\\VEN_8086&DEV_1539"));
    std::string sameSize = installed;
    // The text ends in CR LF, so the third character from the end is the last digit of the device
    // ID: DEV_1533 becomes DEV_1534. The size stays equal, which a comparison by size alone would
    // accept.
    sameSize[sameSize.size() - 3] = '4';
    StoreFolder(L"other.inf_amd64_0011", L"other.inf", sameSize);

    std::vector<std::wstring> trace;
    EXPECT_EQ(Collect(Only(L"Net"), trace),
              Sorted({Store(L"bwnet.inf_amd64_00aa"), Store(L"bwnet.inf_amd64_00bb"), Store(L"bwnet.inf_amd64_00cc")}));
    // Square brackets mark the match by content, round ones the search for other versions. That
    // search meets 00aa again and refuses it with (-), while the folders that do not belong leave
    // no line at all.
    EXPECT_EQ(trace, Sorted({
                         L"[+] Net 0000: oem3.inf, pci\\ven_8086&dev_1533, brightwave gigabit adapter",
                         L"    [+] " + Store(L"bwnet.inf_amd64_00aa"),
                         L"    (-) " + Store(L"bwnet.inf_amd64_00aa"),
                         L"    (+) " + Store(L"bwnet.inf_amd64_00bb"),
                         L"    (+) " + Store(L"bwnet.inf_amd64_00cc"),
                     }));
}

TEST_F(DriverHost, ExcludedInstancesGapsAndEmptyValues) {
    Instance(kNet, 0, L"kdnic.inf", L"root\\kdnic", L"Kernel Debug Network Adapter");
    // Without an InfPath the instance is passed over with no trace line, but it does not end the
    // walk: 0002 is still read.
    Instance(kNet, 1, nullptr, L"pci\\ven_1&dev_2", L"No INF");
    // An inbox adapter without a device ID or description: found by the
    // pattern; an empty value must not make every INF of the class its own.
    const std::string inbox = Utf16(NetInf("%Generic%=Install,ROOT\\GENERIC"));
    Instance(kNet, 2, L"netgen.inf", nullptr, nullptr);
    InstalledInf(L"netgen.inf", inbox);
    StoreFolder(L"netgen.inf_amd64_1111", L"netgen.inf", inbox, false);
    // The folder name fits, but the content differs and the instance has no device ID or
    // description to match, so this folder must stay out.
    StoreFolder(L"netgen.inf_amd64_2222", L"netgen.inf", NetInf("%Other%=Install,ROOT\\OTHER"));
    InstalledInf(L"kdnic.inf", NetInf("root\\kdnic"));
    // This folder equals the installed kdnic.inf byte for byte. It stays out because instance 0000
    // is excluded before its INF is looked up.
    StoreFolder(L"kdnic.inf_amd64_3333", L"kdnic.inf", NetInf("root\\kdnic"));
    // After the gap at 0003 nothing of the class is read.
    Instance(kNet, 4, L"kdnic.inf", L"pci\\ven_1&dev_3", L"Behind the gap");

    std::vector<std::wstring> trace;
    EXPECT_EQ(Collect(Only(L"Net"), trace), Sorted({Store(L"netgen.inf_amd64_1111")}));
    // The mark (-drv) goes with the folder that holds an INF but no driver.sys. Nothing appears
    // for 0001 or 0004.
    EXPECT_EQ(trace, Sorted({
                         L"[-] Net 0000: kdnic.inf, root\\kdnic, kernel debug network adapter",
                         L"[+] Net 0002: netgen.inf, , ",
                         L"    [+] " + Store(L"netgen.inf_amd64_1111") + L" (-drv)",
                     }));
}

TEST_F(DriverHost, FolderOfTwoInstancesListedOnceAndEmptyInstalledInf) {
    const std::string sata = "[Version]\r\nClassGuid={4d36e96a-e325-11ce-bfc1-08002be10318}\r\nPCI\\VEN_1B4B\r\n";
    Instance(kHdc, 0, L"mshdc.inf", L"pci\\cc_010601", L"Standard SATA AHCI Controller");
    Instance(kHdc, 1, L"oem7.inf", L"pci\\ven_1b4b", L"Marlin SATA Controller");
    // A second device with the same INF leads to the same store folder; the trace then shows [-]
    // for it and the result lists it once.
    Instance(kHdc, 2, L"oem7.inf", L"pci\\ven_1b4b", L"Marlin SATA Controller");
    Instance(kHdc, 3, L"oem9.inf", L"pci\\ven_9", L"Empty INF");
    InstalledInf(L"oem7.inf", sata);
    // An empty installed INF has no content to match. The instance gets its own trace line, but no
    // folder follows.
    InstalledInf(L"oem9.inf", "");
    StoreFolder(L"marlin.inf_amd64_7777", L"marlin.inf", sata);
    std::vector<DriverClassRule> rules = Only(L"HDC");
    // With otherVersions off the second search does not run, so the trace has no lines in round
    // brackets.
    rules[1].otherVersions = false;

    std::vector<std::wstring> trace;
    EXPECT_EQ(Collect(rules, trace), Sorted({Store(L"marlin.inf_amd64_7777")}));
    EXPECT_EQ(trace, Sorted({
                         L"[-] HDC 0000: mshdc.inf, pci\\cc_010601, standard sata ahci controller",
                         L"[+] HDC 0001: oem7.inf, pci\\ven_1b4b, marlin sata controller",
                         L"[+] HDC 0002: oem7.inf, pci\\ven_1b4b, marlin sata controller",
                         L"[+] HDC 0003: oem9.inf, pci\\ven_9, empty inf",
                         L"    [+] " + Store(L"marlin.inf_amd64_7777"),
                         L"    [-] " + Store(L"marlin.inf_amd64_7777"),
                     }));
}

TEST_F(DriverHost, SkipInstalledCopyUserExclusionsAndMarks) {
    const std::string raid = "[Version]\r\nClassGuid={4D36E97B-E325-11CE-BFC1-08002BE10318}\r\nPCI\\VEN_1000&DEV_005F\r\n";
    Instance(kScsi, 0, L"strraid.inf", L"pci\\ven_1000&dev_005f", L"Ravel RAID");
    InstalledInf(L"strraid.inf", raid);
    StoreFolder(L"strraid.inf_amd64_0001", L"strraid.inf", raid);
    // The added comment line makes the bytes differ from the installed INF, while class line and
    // device ID still match: another version, not the installed copy.
    StoreFolder(L"strraid.inf_amd64_0002", L"strraid.inf", raid + ";v2\r\n");
    StoreFolder(L"raidold_amd64_0003", L"strraid.inf", raid + ";v3\r\n");      // excluded by folder name
    StoreFolder(L"vendor_amd64_0004", L"stornvme.inf", raid + ";v4\r\n");       // built-in excluded INF name
    StoreFolder(L"vendor_amd64_0005", L"ravel.inf", raid + ";v5\r\n");          // user-excluded INF name
    std::vector<DriverClassRule> rules = Only(L"SCSIAdapter");
    // Skipping the installed copy turns 0001 into a [-] line. The whole-store bit brings in
    // folders whose names do not begin with strraid.inf, such as vendor_amd64_0004.
    ApplyDriverClassBits(kDriverClassCollect | kDriverClassSkipInstalledCopy | kDriverClassWholeStore, rules[2]);
    // One list serves both kinds of exclusion: the first entry is a folder name, the second an INF
    // file name.
    rules[2].userExclusions = {L"raidold_amd64_0003", L"ravel.inf"};

    std::vector<std::wstring> trace;
    EXPECT_EQ(Collect(rules, trace), Sorted({Store(L"strraid.inf_amd64_0002")}));
        // Folders 0001 and 0002 come up twice in the second search. 0002 is taken the first time
        // and refused the second, so it is listed once. The mark (-f) goes with the built-in
        // excluded INF name and (-e) with the user's.
        EXPECT_EQ(trace, Sorted({
                         L"[+] SCSIAdapter 0000: strraid.inf, pci\\ven_1000&dev_005f, ravel raid",
                         L"    [-] " + Store(L"strraid.inf_amd64_0001"),
                         L"    [-] Excluded due to folder name match (raidold_amd64_0003)",
                         L"    (-) " + Store(L"strraid.inf_amd64_0001"),
                         L"    (-) " + Store(L"strraid.inf_amd64_0001"),
                         L"    (+) " + Store(L"strraid.inf_amd64_0002"),
                         L"    (-) " + Store(L"strraid.inf_amd64_0002"),
                         L"    (-) " + Store(L"vendor_amd64_0004") + L" (-f)",
                         L"    (-) " + Store(L"vendor_amd64_0005") + L" (-e)",
                     }));
}

TEST(InfBelongsToDevice, ClassLineAndDeviceLines) {
    const std::wstring guid = L"{4d36e972-e325-11ce-bfc1-08002be10318}";
    const std::string classLine = "ClassGuid={4D36E972-E325-11CE-BFC1-08002BE10318}\n";
    auto lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "; filler\r\n";
        return text;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* description;
        const wchar_t* deviceId;
        bool belongs;
    } cases[] = {
        {"description after the class line", classLine + "Desc=Brightwave NIC\n", L"brightwave nic", L"x", true},
        {"device ID on the class line", "ClassGuid={4d36e972-e325-11ce-bfc1-08002be10318} pci\\ven_1\n",
         L"zz", L"pci\\ven_1", true},
        {"description only before the class line", "Brightwave NIC\n" + classLine, L"brightwave nic", L"x", false},
        {"another class", "ClassGuid={4d36e96a-e325-11ce-bfc1-08002be10318}\nBrightwave NIC\n", L"brightwave nic",
         L"x", false},
        {"class line on line 30", lines(29) + classLine + "pci\\ven_1\n", L"zz", L"pci\\ven_1", true},
        {"class line on line 31", lines(30) + classLine + "pci\\ven_1\n", L"zz", L"pci\\ven_1", false},
        {"empty description and ID", classLine + "anything\n", L"", L"", false},
        {"empty description, other ID", classLine + "Desc=Other NIC pci\\ven_2\n", L"", L"pci\\ven_1", false},
        {"empty ID, other description", classLine + "Desc=Other NIC pci\\ven_2\n", L"brightwave nic", L"", false},
        {"empty description, its ID", classLine + "pci\\ven_1\n", L"", L"pci\\ven_1", true},
        {"UTF-16 with its mark", Utf16(classLine + "PCI\\VEN_1\r\n"), L"zz", L"pci\\ven_1", true},
        // A line of 1023 units is cut there: an ID that straddles the cut is not found.
        {"ID across the 1023-unit cut", classLine + std::string(1020, 'x') + "pci\\ven_1\n", L"zz", L"pci\\ven_1",
         false},
        {"ID after the cut", classLine + std::string(1023, 'x') + "pci\\ven_1\n", L"zz", L"pci\\ven_1", true},
        {"empty file", "", L"a", L"b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfBelongsToDevice(c.bytes, guid, c.description, c.deviceId), c.belongs) << c.what;
}

}  // namespace
