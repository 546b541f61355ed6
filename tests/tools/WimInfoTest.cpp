#include <gtest/gtest.h>

#include "support/Fixtures.h"
#include "tools/WimInfo.h"
#include "tools/WimVersion.h"

using namespace qf;
using qf::test::FixtureLines;

namespace {
struct WimInfoCase {
    const char* fixture;
    bool found;
    int major, minor, build, spBuild, spLevel, architecture;
    bool recovery;
    const wchar_t* defaultLanguage;
    std::vector<std::wstring> languages;
};
}  // namespace

TEST(WimInfo, CapturedOutputs) {
    const WimInfoCase cases[] = {
        {"wim/getwiminfo-winre10.txt", true, 10, 0, 19041, 1, 0, kWimArchX64, true, L"en-US", {L"en-US"}},
        // Keys without a blank before the colon, LF line ends, tab-indented languages.
        {"wim/getwiminfo-noblank.txt", true, 6, 3, 9600, 17031, 2, kWimArchX86, false, L"en-US", {L"de-DE", L"en-US"}},
        // "RECOVER ENVIRONMENT" counts in a description; one language without Default.
        {"wim/getwiminfo-recover-description.txt", true, 6, 1, 7601, 17514, 1, kWimArchX64, true, L"", {L"en-US"}},
        // ...but not in a name.
        {"wim/getwiminfo-recover-name.txt", true, 10, 0, 22621, 1, 0, kWimArchX64, false, L"fr-FR", {L"fr-FR", L"en-US"}},
        {"wim/getwiminfo-arm64.txt", true, 10, 0, 22621, 382, 0, kWimArchNeither, true, L"en-US", {L"en-US"}},
        {"wim/getwiminfo-noversion.txt", false, 0, 0, 0, 0, 0, kWimArchNeither, false, L"", {}},
        {"wim/getwiminfo-banner-only.txt", false, 0, 0, 0, 0, 0, kWimArchNeither, false, L"", {}},
        {"wim/getwiminfo-error.txt", false, 0, 0, 0, 0, 0, kWimArchNeither, false, L"", {}},
        // A version with major 0 leaves the key open, an unknown architecture
        // too; a blank language line adds nothing; only the first list counts;
        // a later name line decides the recovery test.
        {"wim/getwiminfo-version-later.txt", true, 10, 0, 26100, 0, 0, kWimArchX64, true, L"en-GB", {L"en-GB"}},
        // Keys inside the values of a name and a description are no keys;
        // the language list on the "Languages :" line itself, closed by the
        // final line without a blank line.
        {"wim/getwiminfo-keys-in-values.txt", true, 10, 0, 19041, 1, 0, kWimArchX64, false, L"en-US", {L"en-US"}},
    };
    for (const WimInfoCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        WimInfo info;
        info.major = 99;
        info.languages = {L"stale"};
        EXPECT_EQ(ParseWimInfoOutput(FixtureLines(c.fixture), info), c.found);
        EXPECT_EQ(info.major, c.major);
        EXPECT_EQ(info.minor, c.minor);
        EXPECT_EQ(info.build, c.build);
        EXPECT_EQ(info.servicePackBuild, c.spBuild);
        EXPECT_EQ(info.servicePackLevel, c.spLevel);
        EXPECT_EQ(info.architecture, c.architecture);
        EXPECT_EQ(info.isRecoveryEnvironment, c.recovery);
        EXPECT_EQ(info.defaultLanguage, c.defaultLanguage);
        EXPECT_EQ(info.languages, c.languages);
    }
}

TEST(WimInfo, VersionWithoutBuildAndLongLines) {
    std::vector<std::wstring> lines(kWimInfoBannerLines, L"");
    lines.push_back(L"Version : 6.2");
    lines.push_back(L"ServicePack Level :" + std::wstring(2000, L' ') + L"5");  // beyond the tested part
    lines.push_back(L"ServicePack Build : 9");
    WimInfo info;
    EXPECT_TRUE(ParseWimInfoOutput(lines, info));
    EXPECT_EQ(info.major, 6);
    EXPECT_EQ(info.minor, 2);
    EXPECT_EQ(info.build, 0);
    EXPECT_EQ(info.servicePackBuild, 9);
    // The key is found within the first 1023 characters; the number is read from the whole line.
    EXPECT_EQ(info.servicePackLevel, 5);
}

TEST(WimInfo, LanguageListForms) {
    const wchar_t* kDone = L"The operation completed successfully.";
    struct Case {
        const char* name;
        std::vector<std::wstring> lines;  // after the banner
        std::vector<std::wstring> languages;
        std::wstring defaultLanguage;
    } cases[] = {
        {"on the key's line", {L"Languages : en-US (Default)", L"", kDone}, {L"en-US"}, L"en-US"},
        {"on the key's line, then indented", {L"Languages : de-DE", L"        en-US (Default)", kDone},
         {L"de-DE", L"en-US"}, L"en-US"},
        {"several on one line", {L"Languages : en-US (Default), de-DE ,fr-FR"}, {L"en-US", L"de-DE", L"fr-FR"}, L"en-US"},
        {"an unindented line ends the list", {L"Languages :", L"\tde-DE (Default)", L"\ten-US", kDone, L"        fr-FR"},
         {L"de-DE", L"en-US"}, L"de-DE"},
        {"a key without a blank", {L"Languages:\ten-GB\t(Default)"}, {L"en-GB"}, L"en-GB"},
        {"blank lines of four or fewer end it", {L"Languages :", L"        en-US", L"    ", L"        de-DE"}, {L"en-US"}, L""},
        {"a blank list", {L"Languages :", L""}, {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> lines(kWimInfoBannerLines, L"");
        lines.push_back(L"Version : 10.0.19041");
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        WimInfo info;
        EXPECT_TRUE(ParseWimInfoOutput(lines, info));
        EXPECT_EQ(info.languages, c.languages);
        EXPECT_EQ(info.defaultLanguage, c.defaultLanguage);
    }
}

TEST(WimInfo, KeysCountAtTheStartOfALineOnly) {
    std::vector<std::wstring> lines(kWimInfoBannerLines, L"");
    lines.insert(lines.end(), {L"Name : 2004 Rescue Version: 1", L"Description : x86 ServicePack Level: 4",
                               L"   Version: 6.3.9600", L"\tServicePack Level   : 2"});
    WimInfo info;
    EXPECT_TRUE(ParseWimInfoOutput(lines, info));
    EXPECT_EQ((std::vector<int>{info.major, info.minor, info.build, info.servicePackLevel}),
              (std::vector<int>{6, 3, 9600, 2}));
    EXPECT_EQ(info.architecture, kWimArchNeither);
}

TEST(WimVersion, OrderOfTheFiveNumbers) {
    auto make = [](int major, int minor, int build, int spBuild, int spLevel) {
        WimInfo w;
        w.major = major;
        w.minor = minor;
        w.build = build;
        w.servicePackBuild = spBuild;
        w.servicePackLevel = spLevel;
        return w;
    };
    struct Case {
        WimInfo a, b;
        int expected;
    } cases[] = {
        {make(10, 0, 19041, 1, 0), make(10, 0, 19041, 1, 0), 0},
        {make(10, 0, 22621, 0, 0), make(10, 0, 19041, 9999, 9), 1},   // build before service pack
        {make(6, 3, 9600, 0, 0), make(10, 0, 0, 0, 0), -1},
        {make(6, 1, 7601, 2, 0), make(6, 1, 7601, 1, 5), 1},          // service pack build before level
        {make(6, 1, 7601, 1, 1), make(6, 1, 7601, 1, 2), -1},
        {make(6, 2, 0, 0, 0), make(6, 1, 9999, 0, 0), 1},
        {make(-1, 0, 0, 0, 0), make(10, 0, 0, 0, 0), 1},              // unsigned: -1 is the largest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareWimVersions(c.a, c.b), c.expected);
        EXPECT_EQ(CompareWimVersions(c.b, c.a), -c.expected);
    }
}
