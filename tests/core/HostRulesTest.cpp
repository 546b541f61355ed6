#include <gtest/gtest.h>

#include "core/HostInfo.h"

using namespace qf;

namespace {
HostFacts Windows10Facts() {
    HostFacts f;
    f.processorArchitecture = L"AMD64";
    f.keyOpened = true;
    f.productName = L"Windows 10 Pro";
    f.currentBuildNumber = L"19045";
    f.currentVersion = L"6.3";
    f.currentMajorVersionNumber = 10;
    f.currentMinorVersionNumber = 0;
    f.releaseId = L"2009";
    f.displayVersion = L"22H2";
    f.ubr = 3803;
    return f;
}
}  // namespace

TEST(HostRules, Windows11IsRenamedAndVersionTextsCarryTheRevision) {
    HostFacts f = Windows10Facts();
    f.currentBuildNumber = L"22631";
    f.displayVersion = L"23H2";
    f.ubr = 3007;
    HostInfo h = HostInfoFromFacts(f);
    EXPECT_EQ(h.productName, L"Windows 11 Pro");
    EXPECT_EQ(h.registryProductName, L"Windows 10 Pro");
    EXPECT_EQ(VersionText(h, true), L"10.0.22631.3007 23H2");
    EXPECT_EQ(VersionText(h, false), L"10.0.22631 23H2");
}

TEST(HostRules, ReleaseIdFormAndWindows7WithoutMajorNumber) {
    HostFacts f = Windows10Facts();
    f.currentBuildNumber = L"17763";
    f.displayVersion.reset();
    f.releaseId = L"1809";
    f.ubr = 0;
    HostInfo h1809 = HostInfoFromFacts(f);
    EXPECT_EQ(VersionText(h1809, true), L"10.0.17763-1809");
    EXPECT_EQ(VersionText(h1809, false), L"10.0.17763-1809");

    HostFacts w7;
    w7.keyOpened = true;
    w7.productName = L"Windows 7 Professional";
    w7.currentBuildNumber = L"7601";
    w7.currentVersion = L"6.1";
    HostInfo h7 = HostInfoFromFacts(w7);
    EXPECT_EQ(h7.major, 6);
    EXPECT_EQ(h7.minor, 1);
    EXPECT_EQ(VersionText(h7, true), L"6.1.7601");
    EXPECT_TRUE(IsWindows7OrLater(h7));
    EXPECT_FALSE(IsWindows8OrLater(h7));
}

TEST(HostRules, ArchitectureFlags) {
    struct Case {
        const wchar_t* arch;
        const wchar_t* w6432;
        bool native, wow, is64;
    } cases[] = {
        {L"AMD64", L"", true, false, true},
        {L"amd64", L"", true, false, true},
        {L"x86", L"AMD64", false, true, true},
        {L"x86", L"", false, false, false},
        {L"ARM64", L"", false, false, false},
    };
    for (const auto& c : cases) {
        HostFacts f;
        f.processorArchitecture = c.arch;
        f.processorArchitew6432 = c.w6432;
        HostInfo h = HostInfoFromFacts(f);
        EXPECT_EQ(h.native64, c.native) << c.arch;
        EXPECT_EQ(h.wow64, c.wow) << c.arch;
        EXPECT_EQ(h.Is64BitWindows(), c.is64) << c.arch;
    }
}

TEST(HostRules, NoRegistryKeyFallsBackToGetVersion) {
    HostFacts f;
    f.getVersion = 0x23F00206;  // 6.2 with a build in the high word
    HostInfo h = HostInfoFromFacts(f);
    EXPECT_EQ(h.major, 6);
    EXPECT_EQ(h.minor, 2);
    EXPECT_EQ(h.productName, L"");
    HostFacts old;
    old.getVersion = 0x00000005;  // 5.0: older than XP
    EXPECT_FALSE(IsWindowsXPOrLater(HostInfoFromFacts(old)));
}

TEST(HostRules, ProductNameAndTheWindows11Rule) {
    struct Case {
        std::optional<std::wstring> name;
        const wchar_t* build;
        const wchar_t* product;
        const wchar_t* registry;
    } cases[] = {
        {L"Windows 10 Pro", L"22000", L"Windows 11 Pro", L"Windows 10 Pro"},
        {L"Windows 10 Pro", L"21999", L"Windows 10 Pro", L"Windows 10 Pro"},
        {L"Windows 10 Pro 10", L"22631", L"Windows 11 Pro 10", L"Windows 10 Pro 10"},  // first one only
        {L"Windows Server 2025 Datacenter", L"26100", L"Windows Server 2025 Datacenter",
         L"Windows Server 2025 Datacenter"},
        {std::nullopt, L"22631", L"Windows", L"Windows"},
        {L"", L"19045", L"Windows", L"Windows"},
    };
    for (const auto& c : cases) {
        HostFacts f = Windows10Facts();
        f.productName = c.name;
        f.currentBuildNumber = c.build;
        HostInfo h = HostInfoFromFacts(f);
        EXPECT_EQ(h.productName, c.product) << c.build;
        EXPECT_EQ(h.registryProductName, c.registry) << c.build;
    }
}

TEST(HostRules, OnlyVersionNumbersAboveSixPointThreeBringTheNewerValues) {
    HostFacts f = Windows10Facts();
    f.currentBuildNumber = L"9600";
    f.currentMajorVersionNumber = 6;
    f.currentMinorVersionNumber = 3;
    HostInfo h63 = HostInfoFromFacts(f);
    EXPECT_EQ(VersionText(h63, true), L"6.3.9600");
    EXPECT_EQ(h63.updateRevision, 0);
    EXPECT_EQ(h63.releaseId, L"");

    f.currentMinorVersionNumber = 4;
    EXPECT_EQ(VersionText(HostInfoFromFacts(f), true), L"6.4.9600.3803 22H2");

    f.currentMajorVersionNumber = 10;
    f.currentMinorVersionNumber.reset();  // a missing minor number counts as 0
    f.currentVersion.reset();
    HostInfo h10 = HostInfoFromFacts(f);
    EXPECT_EQ(h10.major, 10);
    EXPECT_EQ(h10.minor, 0);
}
