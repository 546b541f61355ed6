#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/DriverClassRules.h"
#include "build/InstallSubpath.h"
#include "build/PackageList.h"
#include "core/SettingsFile.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::Exists;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

std::vector<DriverClassRule> LoadRules(const std::string& content) {
    TempDir dir;
    WriteBytes(dir.File(L"QFWinPE.ini"), content);
    SettingsFile file(dir.File(L"QFWinPE.ini"));
    std::vector<DriverClassRule> rules;
    LoadDriverClassRules(file, rules);
    return rules;
}

const DriverClassRule& Rule(const std::vector<DriverClassRule>& rules, const wchar_t* name) {
    for (const DriverClassRule& r : rules)
        if (r.className == name) return r;
    static DriverClassRule none;
    ADD_FAILURE() << "no class";
    return none;
}

struct Switches {
    bool collect, otherVersions, wholeStore, skipInstalledCopy, useBuiltInExclusions;
    bool operator==(const Switches&) const = default;
};
Switches Of(const DriverClassRule& r) {
    return {r.collect, r.otherVersions, r.wholeStore, r.skipInstalledCopy, r.useBuiltInExclusions};
}

}  // namespace

TEST(DriverClassRules, BuiltInTable) {
    std::vector<DriverClassRule> rules = BuiltInDriverClassRules();
    ASSERT_EQ(rules.size(), 4u);
    const wchar_t* names[] = {L"Net", L"HDC", L"SCSIAdapter", L"USB"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rules[i].className, names[i]);
        EXPECT_EQ(rules[i].classGuid.size(), 38u);
        EXPECT_EQ(Of(rules[i]), (Switches{i != 3, true, false, false, true}));
        EXPECT_TRUE(rules[i].userExclusions.empty());
        for (const auto* list : {&rules[i].excludedInfNames, &rules[i].excludedDeviceIds})
            for (const std::wstring& entry : *list) {
                std::wstring lower = entry;
                for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
                EXPECT_EQ(entry, lower) << "exclusions are compared lower-cased";
            }
    }
    EXPECT_EQ(rules[3].classGuid, L"{36fc9e60-c465-11cf-8056-444553540000}");
    EXPECT_EQ(rules[2].excludedDeviceIds.back(), L"{8e7bd593-6e6c-4c52-86a6-77175494dd8e}\\msvhdhba");
    EXPECT_TRUE(rules[3].excludedInfNames.empty() && rules[3].excludedDeviceIds.empty());
}

// A class key sets all five switches from its bits; a missing, negative or
// non-numeric one leaves the built-in switches.
TEST(DriverClassRules, InstalledDriversBits) {
    std::vector<DriverClassRule> rules = LoadRules(
        "[InstalledDrivers]\r\nNet=0\r\nHDC=31\r\nSCSIAdapter=-1\r\nUSB=1\r\n");
    EXPECT_EQ(Of(Rule(rules, L"Net")), (Switches{false, true, false, false, true}));
    EXPECT_EQ(Of(Rule(rules, L"HDC")), (Switches{true, false, true, true, false}));
    EXPECT_EQ(Of(Rule(rules, L"SCSIAdapter")), (Switches{true, true, false, false, true}));
    EXPECT_EQ(Of(Rule(rules, L"USB")), (Switches{true, true, false, false, true}));

    struct Case {
        int bits;
        Switches want;
    };
    const Case cases[] = {
        {0x01, {true, true, false, false, true}},  {0x02, {false, false, false, false, true}},
        {0x04, {false, true, true, false, true}}, {0x08, {false, true, false, false, false}},
        {0x10, {false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        DriverClassRule rule;
        ApplyDriverClassBits(c.bits, rule);
        EXPECT_EQ(Of(rule), c.want) << c.bits;
    }
    EXPECT_EQ(Of(Rule(LoadRules("[InstalledDrivers]\r\nUSB=on\r\n"), L"USB")),
              (Switches{false, true, false, false, true}));
}

// User exclusions are read from 1 until the first missing or empty key,
// lower-cased; a reload starts from the built-in table again.
TEST(DriverClassRules, UserExclusions) {
    std::string ini =
        "[InstalledDrivers]\r\nNet-Exclude-1=PCI\\VEN_8086&DEV_15B8\r\nNet-Exclude-2=  OEM42.INF \r\n"
        "Net-Exclude-4=after-the-gap.inf\r\nHDC-Exclude-1=\r\nHDC-Exclude-2=never.inf\r\n"
        "USB-Exclude-1=USB\\ROOT_HUB30\r\n";
    TempDir dir;
    WriteBytes(dir.File(L"QFWinPE.ini"), ini);
    SettingsFile file(dir.File(L"QFWinPE.ini"));
    std::vector<DriverClassRule> rules;
    LoadDriverClassRules(file, rules);
    LoadDriverClassRules(file, rules);
    EXPECT_EQ(Rule(rules, L"Net").userExclusions,
              (std::vector<std::wstring>{L"pci\\ven_8086&dev_15b8", L"oem42.inf"}));
    EXPECT_TRUE(Rule(rules, L"HDC").userExclusions.empty());
    EXPECT_TRUE(Rule(rules, L"SCSIAdapter").userExclusions.empty());
    EXPECT_EQ(Rule(rules, L"USB").userExclusions, (std::vector<std::wstring>{L"usb\\root_hub30"}));
    EXPECT_FALSE(Rule(rules, L"USB").collect);

    // The 99th key is the last one read.
    std::string many = "[InstalledDrivers]\r\n";
    for (int i = 1; i <= 100; ++i) many += "Net-Exclude-" + std::to_string(i) + "=x" + std::to_string(i) + "\r\n";
    std::vector<DriverClassRule> full = LoadRules(many);
    ASSERT_EQ(Rule(full, L"Net").userExclusions.size(), 99u);
    EXPECT_EQ(Rule(full, L"Net").userExclusions.back(), L"x99");
}

TEST(InstallSubpath, Join) {
    const InstallSubpath& corvane = StandardSubpath(kSubpathCorvane);
    EXPECT_EQ(corvane.Join(), L"Quillfen Labs\\Corvane\\V2");
    EXPECT_EQ(corvane.Join(L"X:\\Program Files"), L"X:\\Program Files\\Quillfen Labs\\Corvane\\V2");
    EXPECT_EQ(corvane.Join(L""), L"Quillfen Labs\\Corvane\\V2");
    EXPECT_EQ(BundleSubpath(kSubpathCorvane).Join(L"X:"), L"X:\\Quillfen Imaging Suite");
    InstallSubpath slashed{{L"a", L"b"}, L'/'};
    EXPECT_EQ(slashed.Join(L"root"), L"root/a/b");
    EXPECT_EQ(InstallSubpath{}.Join(L"root"), L"root");
    EXPECT_EQ(InstallSubpath{}.Join(), L"");
}

// Corvane 3 installs the imaging suite bundle; every other major version
// (and an unread version) keeps the standard folders, for all three programs.
TEST(InstallSubpath, CorvaneThreeChoosesTheBundle) {
    struct Case {
        FileVersion version;
        bool bundle;
    };
    FileVersion unread;
    const Case cases[] = {
        {VersionOf(3, 0, 50, 0), true}, {VersionOf(3, 9, 0, 1), true}, {VersionOf(2, 9, 99, 0), false},
        {VersionOf(4, 0, 0, 0), false}, {unread, false},
    };
    for (const Case& c : cases) {
        CurrentSubpaths current = ChooseSubpaths(c.version);
        auto pick = c.bundle ? BundleSubpath : StandardSubpath;
        EXPECT_EQ(current.corvane, &pick(kSubpathCorvane)) << c.version.major;
        EXPECT_EQ(current.ostrane, &pick(kSubpathOstrane)) << c.version.major;
        EXPECT_EQ(current.varnum, &pick(kSubpathVarnum)) << c.version.major;
    }
    EXPECT_EQ(ChooseSubpaths(3).ostrane->Join(), L"Quillfen Imaging Suite\\Ostrane");
    EXPECT_EQ(ChooseSubpaths(3).varnum->Join(), L"Quillfen Imaging Suite\\Varnum Tool Suite Pro");
    EXPECT_EQ(ChooseSubpaths(2).ostrane->Join(), L"Quillfen Labs\\Ostrane");
    EXPECT_EQ(ChooseSubpaths(2).varnum->Join(), L"Quillfen Labs\\Varnum Tool Suite Pro");
}

TEST(InstallSubpath, CreateBelow) {
    TempDir dir;
    const InstallSubpath& corvane = StandardSubpath(kSubpathCorvane);
    ASSERT_TRUE(corvane.CreateBelow(dir.Path()));
    EXPECT_TRUE(Exists(dir.File(L"Quillfen Labs\\Corvane\\V2")));
    // Existing levels are no error, and a sibling shares the first level.
    EXPECT_TRUE(corvane.CreateBelow(dir.Path()));
    EXPECT_TRUE(StandardSubpath(kSubpathOstrane).CreateBelow(dir.Path()));
    EXPECT_TRUE(Exists(dir.File(L"Quillfen Labs\\Ostrane")));
    // A file in the way, or a missing base, fails.
    WriteBytes(dir.File(L"Quillfen Imaging Suite"), "x");
    EXPECT_FALSE(BundleSubpath(kSubpathVarnum).CreateBelow(dir.Path()));
    EXPECT_FALSE(BundleSubpath(kSubpathCorvane).CreateBelow(dir.Path()));
    EXPECT_FALSE(corvane.CreateBelow(dir.File(L"no-such-base")));
    EXPECT_FALSE(Exists(dir.File(L"no-such-base")));
}

TEST(PackageList, UniqueIgnoringCaseInOrder) {
    PackageList list;
    EXPECT_TRUE(list.Add(L"C:\\Kit\\WinPE_OCs\\WinPE-WMI.cab"));
    EXPECT_TRUE(list.Add(L"C:\\Kit\\WinPE_OCs\\de-de\\WinPE-WMI_de-de.cab"));
    EXPECT_FALSE(list.Add(L"c:\\kit\\winpe_ocs\\WINPE-WMI.CAB"));
    EXPECT_TRUE(list.Add(L"C:\\Kit\\WinPE_OCs\\WinPE-WMI.cab2"));
    EXPECT_TRUE(list.Add(L"C:\\Pakete\\\u00c4nderung.cab"));
    EXPECT_FALSE(list.Add(L"C:\\PAKETE\\\u00e4nderung.cab"));
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.Paths()[0], L"C:\\Kit\\WinPE_OCs\\WinPE-WMI.cab");
    EXPECT_EQ(list.Paths()[2], L"C:\\Kit\\WinPE_OCs\\WinPE-WMI.cab2");
    EXPECT_TRUE(list.Contains(L"C:\\KIT\\WINPE_OCS\\WINPE-WMI.CAB"));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.Add(L"C:\\Kit\\WinPE_OCs\\WinPE-WMI.cab"));
}
