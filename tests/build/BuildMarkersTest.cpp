#include <gtest/gtest.h>

#include <string>

#include "build/BuildMarkers.h"
#include "build/InjectionRules.h"
#include "core/TextWriter.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

FileVersion Version(int a, int b, int c, int d, const wchar_t* text = L"") {
    FileVersion v = VersionOf(a, b, c, d);
    v.productVersion = text;
    return v;
}

}  // namespace

TEST(BuildMarkers, Names) {
    struct Case {
        std::wstring name, expected;
    } cases[] = {
        {ImageMarkerName(false, true, Version(10, 0, 19041, 1)), L"WINREx64_10.0.19041.1"},
        {ImageMarkerName(true, false, Version(6, 1, 7601, 17514)), L"WINPEx86_6.1.7601.17514"},
        {ProgramMarkerName(L"CORVANEW", Version(3, 1, 2, 4, L"3.1 Beta")), L"CORVANEW_3.1.2.4[3.1 Beta]"},
        // A program not added: zeros both before and inside the brackets.
        {ProgramMarkerName(L"OSTRANE", FileVersion{}), L"OSTRANE_0.0.0.0[0.0.0.0]"},
        {ProgramMarkerName(L"VARNUM", Version(5, 2, 0, 1), true), L"VARNUM_5.2.0.1[5.2.0.1]_PRO"},
        {ProgramMarkerName(L"VARNUM", Version(5, 2, 0, 1), false), L"VARNUM_5.2.0.1[5.2.0.1]"},
        // Characters that would make the name a path.
        {ProgramMarkerName(L"BRINDLE", Version(2, 0, 0, 0, L"2.0 a/b\\c:d*e?f\"g<h>i|j")),
         L"BRINDLE_2.0.0.0[2.0 a_b_c_d_e_f_g_h_i_j]"},
        {BuildIdMarkerName(false, L"{0A1B}"), L"BUILD-ID_{0A1B}"},
        {BuildIdMarkerName(true, L"My/Build"), L"BUILD-ID_CUSTOM"},
        {BuildIdMarkerName(false, L"..\\..\\x"), L"BUILD-ID_.._.._x"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

TEST(BuildMarkers, BuildText) {
    BuildTextFacts re;
    re.programVersion = L"1.32";
    re.hostWindowsName = L"Windows 10 Pro";
    re.hostVersionText = L"10.0.19045 22H2";
    re.host64 = true;
    re.hostMajor = 10, re.hostBuild = 19045;
    re.imageMajor = 10, re.imageBuild = 19045;
    re.image64 = true;
    re.buildIdText = L"{GUID}";

    // The host's own WinRE: no image version before "AMD64]".
    BuildTextPieces p = ComposeBuildText(re);
    EXPECT_EQ(p.head,
              L"Created using QFWinPE/RE Builder version 1.32.\nBuild source: Windows 10 Pro [10.0.19045 22H2,x64] "
              L"WinRE [AMD64]\n");
    EXPECT_EQ(p.buildId, L"Build ID: {GUID}\n");
    EXPECT_EQ(p.programs, L"");

    BuildTextFacts other = re;
    other.imageBuild = 22000;
    other.image64 = false;
    other.host64 = false;
    other.useSelectedWim = true;
    other.buildType = 5;
    EXPECT_EQ(ComposeBuildText(other).head,
              L"Created using QFWinPE/RE Builder version 1.32.\nBuild source: Windows 10 Pro [10.0.19045 22H2,x86] "
              L"User Selected WinRE WIM [10.0.22000,x86]\nBuild Type: CVW WinRE\n");
    other.buildType = 4;
    EXPECT_NE(ComposeBuildText(other).head.find(L"x86]\nBuild Type: CVW BootWIM\n"), std::wstring::npos);

    BuildTextFacts pe;
    pe.winPE = true;
    pe.programVersion = L"1.32";
    pe.buildSourceText = L"Windows ADK 10";
    pe.imageMajor = 10, pe.imageBuild = 22621;
    pe.amd64 = false;
    pe.corvane = L"3.1";
    pe.varnum = L"5.2";
    pe.varnumProfessional = true;
    pe.qfLauncher = L"1.31";
    p = ComposeBuildText(pe);
    EXPECT_EQ(p.head, L"Created using QFWinPE/RE Builder version 1.32.\nBuild source: Windows ADK 10 [10.0.22621,x86]\n");
    EXPECT_EQ(p.buildId, L"Build ID: \n");
    EXPECT_EQ(p.programs, L"\nCorvane 3.1\nVarnum 5.2 (Professional version)\nQFLauncher 1.31");
}

TEST(BuildMarkers, TextPlace) {
    struct Case {
        int type;
        bool winPE;
        const wchar_t *writeTo, *copyTo;
    } cases[] = {
        {4, false, L"P\\CVW_BootWIM\\QFWinRE.txt", L"M\\Windows\\System32\\QFWinRE.txt"},
        {0, false, L"M\\Windows\\System32\\QFWinRE.txt", L""},
        {5, false, L"M\\Windows\\System32\\QFWinRE.txt", L""},
        {2, true, L"P\\ISO\\QFData\\QFWinPE.txt", L"M\\Windows\\System32\\QFWinPE.txt"},
        {3, false, L"P\\ISO\\QFData\\QFWinRE.txt", L"M\\Windows\\System32\\QFWinRE.txt"},
    };
    for (const Case& c : cases) {
        BuildTextPlace place = ChooseBuildTextPlace(c.type, c.winPE, L"P", L"CVW_BootWIM", L"M");
        EXPECT_EQ(place.writeTo, c.writeTo) << c.type;
        EXPECT_EQ(place.copyTo, c.copyTo) << c.type;
    }
}

TEST(TextWriter, Utf8CrLfWriteAndAppend) {
    EXPECT_EQ(BuildTextBytes(L"a\nb\u00fc\n"), "a\r\nb\xc3\xbc\r\n");
    test::TempDir dir;
    const std::wstring path = dir.File(L"t.txt");
    ASSERT_TRUE(WriteBuildText(path, L"one\n", true));  // append creates a missing file
    ASSERT_TRUE(WriteBuildText(path, L"two\n", true));
    EXPECT_EQ(test::ReadBytes(path), "one\r\ntwo\r\n");
    ASSERT_TRUE(WriteBuildText(path, L"0"));  // a write truncates
    EXPECT_EQ(test::ReadBytes(path), "0");
    DWORD error = 0;
    EXPECT_FALSE(WriteBuildText(dir.File(L"missing\\t.txt"), L"x", false, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(InjectionRules, SpaceAndInclusion) {
    EXPECT_TRUE(LowSpace(16, 15, true));   // 15 + 2
    EXPECT_FALSE(LowSpace(17, 15, true));
    EXPECT_FALSE(LowSpace(15, 15, false));
    EXPECT_TRUE(LowSpace(14, 15, false));
    EXPECT_FALSE(ProgramIncluded(5, false, false));
    EXPECT_TRUE(ProgramIncluded(5, true, false));
    EXPECT_TRUE(ProgramIncluded(5, false, true));
    EXPECT_TRUE(ProgramIncluded(2, false, false));
    const uint64_t mib = 1 << 20;
    // Folder of 3.9 MiB counts as 3: type 5 with minimum 20 needs 25 free.
    EXPECT_TRUE(SkipCvlDiscboot(5, false, 24, 3 * mib + mib * 9 / 10, 20, 15, true));
    EXPECT_FALSE(SkipCvlDiscboot(5, false, 25, 3 * mib + mib * 9 / 10, 20, 15, true));
    // Type 0 takes the default minimum, not the setting.
    EXPECT_FALSE(SkipCvlDiscboot(0, false, 20, 3 * mib, 40, 15, true));
    EXPECT_TRUE(SkipCvlDiscboot(0, false, 19, 3 * mib, 40, 15, true));
    EXPECT_FALSE(SkipCvlDiscboot(0, true, 0, 3 * mib, 40, 15, true));
    EXPECT_FALSE(SkipCvlDiscboot(2, false, 0, 3 * mib, 40, 15, true));
    EXPECT_STREQ(CoppiceDriverTag(6), L"w6");
    EXPECT_STREQ(CoppiceDriverTag(10), L"w10");
    EXPECT_STREQ(BrindleDriverFile(true, true), L"brindle.w10.x64.sys");
    EXPECT_STREQ(BrindleDriverFile(false, false), L"brindle.xp.sys");
}
