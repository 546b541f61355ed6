#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "tools/ImagePrograms.h"

using namespace qf;

namespace {
const std::wstring kMarkers = L"\\Windows\\System32\\QUILLFENBUILDVERS\\";

// A listing as dism.exe /List-Image prints one: a banner, then one path a
// line, with the given lines placed at their positions among filler paths.
std::vector<std::wstring> Listing(size_t count, const std::vector<std::pair<size_t, std::wstring>>& placed) {
    std::vector<std::wstring> lines = {L"", L"Deployment Image Servicing and Management tool", L"Version: 10.0.19041.844", L""};
    size_t next = 0;
    for (size_t i = 0; lines.size() < count; ++i) {
        if (next < placed.size() && placed[next].first == i) {
            lines.push_back(placed[next++].second);
            continue;
        }
        switch (i % 4) {
            case 0: lines.push_back(L"\\Windows\\WinSxS\\amd64_microsoft-windows-servicingstack_31bf3856ad364e35_10.0.19041." + std::to_wstring(i)); break;
            case 1: lines.push_back(L"\\Windows\\System32\\DriverStore\\FileRepository\\netrndis.inf_amd64_" + std::to_wstring(i) + L"\\netrndis.inf"); break;
            case 2: lines.push_back(L"\\Program Files\\WindowsPowerShell\\Modules\\file" + std::to_wstring(i) + L".psm1"); break;
            default: lines.push_back(L"\\Windows\\System32\\en-US\\msg" + std::to_wstring(i) + L".dll.mui"); break;
        }
    }
    lines.push_back(L"The operation completed successfully.");
    return lines;
}

ImagePrograms Scan(const std::vector<std::wstring>& lines) {
    ImagePrograms programs;
    for (const std::wstring& line : lines) ScanListingLine(line, programs);
    FinishImagePrograms(programs);
    return programs;
}
}  // namespace

TEST(ImagePrograms, MarkerParsing) {
    struct Case {
        const wchar_t* name;
        int p1, p2, p3, p4;
        const wchar_t* text;
    } cases[] = {
        {L"CORVANEW_3.0.45.1[3.45]", 3, 0, 45, 1, L"3.45"},
        {L"CORVANEW_3.0.45.1", 3, 0, 45, 1, L""},
        {L"QFLAUNCHER_1.9.3.0[1.9.3 BETA]", 1, 9, 3, 0, L"1.9.3 BETA"},
        {L"VARNUM_5.1.0.0[5.1]_PRO", 5, 1, 0, 0, L"5.1"},          // the _PRO suffix lies after the bracket
        {L"COPPICE_1.2.7.0[1.2", 1, 2, 7, 0, L""},                 // "[" without "]" is cut off
        {L"BRINDLE_1.8.0.0]X[", 1, 8, 0, 0, L""},                  // "]" before the last "[" is no text
        {L"BUILDER_1.32", 1, 0, 0, 32, L""},                       // missing dots leave numbers at 0
        {L"OSTRANE_0.0.0.0[0.0.0.0]", 0, 0, 0, 0, L"0.0.0.0"},
        {L"WINREX64_10.0.19041.1", 10, 0, 19041, 1, L""},
        {L"BROKEN", 0, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        std::wstring line = L"\\WINDOWS\\SYSTEM32\\QUILLFENBUILDVERS\\" + std::wstring(c.name);
        ImageProgramEntry e;
        ParseMarker(line, e);
        EXPECT_EQ(e.p1, c.p1);
        EXPECT_EQ(e.p2, c.p2);
        EXPECT_EQ(e.p3, c.p3);
        EXPECT_EQ(e.p4, c.p4);
        EXPECT_EQ(e.versionText, c.text);
    }
}

TEST(ImagePrograms, BuiltImageListingOfOneHundredThousandLines) {
    std::vector<std::wstring> lines = Listing(100000, {
        {10, L"\\Program Files\\Quillfen Corvane\\corvanew.exe"},
        {20, L"\\Program Files\\Quillfen Tools\\Brindle.exe"},
        {21, L"\\Program Files\\Other Vendor\\Ostrane.exe"},            // not below a Quillfen folder
        {30, L"\\Windows\\System32\\QFLauncher.exe.bak"},              // the whole line must match
        {31, L"\\Windows\\System32\\QFWinRE.txt"},
        {500, kMarkers + L"WINREx64_10.0.19041.1"},
        {501, kMarkers + L"CORVANEW_3.6.1.0[3.6.1 Beta]"},
        {502, kMarkers + L"OSTRANE_2.4.0.0"},
        {503, kMarkers + L"COPPICE_1.2.0.3"},
        {504, kMarkers + L"VARNUM_5.1.0.0[5.1]_PRO"},
        {505, kMarkers + L"QFLAUNCHER_1.9.3.0"},
        {506, kMarkers + L"BRINDLE_1.8.0.0"},
        {507, kMarkers + L"BUILD-ID_7C1B2E90"},
        {508, kMarkers + L"CVW_BOOTWIM"},
        {60000, kMarkers + L"CORVANEW_2.0.0.0[2.0]"},                 // the first Corvane marker wins
        {99990, kMarkers + L"BUILDER_1.32.0.0"},                      // near the end: the whole listing is read
        {99991, L"\\Windows\\System32\\QFLauncher.exe"},
    });
    ASSERT_EQ(lines.size(), 100001u);
    ImagePrograms p = Scan(lines);

    EXPECT_TRUE(p[kImageCorvane].present);
    EXPECT_TRUE(p[kImageBrindle].present);
    EXPECT_FALSE(p[kImageOstrane].present);
    EXPECT_FALSE(p[kImageCoppice].present);
    EXPECT_TRUE(p[kImageQFLauncher].present);
    EXPECT_TRUE(p[kImageQFWinREBuild].present);
    EXPECT_FALSE(p[kImageQFWinPEBuild].present);
    EXPECT_FALSE(p.isRecoveryEnvironment);
    EXPECT_TRUE(p.cvwBootWim);
    EXPECT_FALSE(p.dismTooOld);

    EXPECT_EQ(p[kImageCorvane].p1, 3);
    EXPECT_EQ(p[kImageCorvane].p2, 6);
    EXPECT_EQ(p[kImageCorvane].versionText, L"3.6.1 BETA");  // upper case of the scanned line
    EXPECT_EQ(p[kImageOstrane].versionText, L"4.0");          // p2.p3
    EXPECT_EQ(p[kImageCoppice].versionText, L"1.2.0.3");
    EXPECT_EQ(p[kImageVarnum].versionText, L"5.1");
    EXPECT_EQ(p[kImageQFLauncher].versionText, L"1.9.3");
    EXPECT_EQ(p[kImageBrindle].versionText, L"1.0");          // p1.p3
    EXPECT_EQ(p[kImageBuilder].versionText, L"1.32");
    EXPECT_EQ(p[kImageQFWinREBuild].versionText, L"10.0.19041.1");
    EXPECT_TRUE(p[kImageQFWinREBuild].is64Bit);
    EXPECT_EQ(p[kImageQFWinPEBuild].p1, 0);
    EXPECT_EQ(p[kImageQFWinPEBuild].versionText, L"");
}

TEST(ImagePrograms, VersionTextsFromNumbersAndAWinPEBuild) {
    struct Case {
        const wchar_t* corvane;
        const wchar_t* expected;
    } cases[] = {
        {L"CORVANEW_3.0.45.1", L"3.45.1"},
        {L"CORVANEW_3.0.45.0", L"3.45"},
        {L"corvanew_3.0.45.0[3.45 build 1]", L"3.45 BUILD 1"},
    };
    for (const Case& c : cases) {
        ImagePrograms p = Scan({kMarkers + c.corvane, kMarkers + L"WINPEx86_10.0.26100.0", L"\\sources\\recovery\\RecEnv.exe"});
        EXPECT_EQ(p[kImageCorvane].versionText, c.expected);
        EXPECT_EQ(p[kImageQFWinPEBuild].versionText, L"10.0.26100.0");
        EXPECT_FALSE(p[kImageQFWinPEBuild].is64Bit);
        EXPECT_TRUE(p.isRecoveryEnvironment);
        EXPECT_FALSE(p.cvwBootWim);
    }
}

TEST(ImagePrograms, PlainWinREListingHasNoMarkers) {
    ImagePrograms p = Scan(Listing(20000, {{7, L"\\Sources\\Recovery\\RecEnv.exe"}, {8, L"\\Windows\\System32\\winpeshl.exe"}}));
    EXPECT_TRUE(p.isRecoveryEnvironment);
    for (const ImageProgramEntry& e : p.entries) {
        EXPECT_FALSE(e.present);
        EXPECT_EQ(e.p1, 0);
        EXPECT_TRUE(e.versionText.empty());
    }
}

// The tool's own form: the root "\" and every folder with a trailing "\"
// (an empty folder included); folder lines mark nothing.
TEST(ImagePrograms, ListingWithFolderLines) {
    ImagePrograms p = Scan(qf::test::FixtureLines("dism/list-image-built.txt"));
    EXPECT_TRUE(p.isRecoveryEnvironment);
    EXPECT_TRUE(p[kImageCorvane].present);
    EXPECT_EQ(p[kImageCorvane].versionText, L"3.45");
    EXPECT_FALSE(p[kImageOstrane].present);  // its folder alone
    EXPECT_TRUE(p[kImageQFLauncher].present);
    EXPECT_TRUE(p[kImageQFWinREBuild].present);
    EXPECT_EQ(p[kImageQFWinREBuild].versionText, L"10.0.19041.1");
    EXPECT_TRUE(p[kImageQFWinREBuild].is64Bit);
    EXPECT_EQ(p[kImageBuilder].versionText, L"1.32");
    EXPECT_FALSE(p[kImageQFWinPEBuild].present);
    EXPECT_EQ(p[kImageQFWinPEBuild].p1, 0);
    EXPECT_FALSE(p.cvwBootWim);
}
