/*
 * Checks how a WIM is judged against a Windows version: which findings arise, in what order and
 * with what texts, and how the reporting form delivers them. Most tests pass hand-made records
 * from Wim() and a fixed SuitabilityHost to SuitabilityFindings, so their results do not depend on
 * the machine. The last test calls CheckSelectedWim instead, which judges against the running
 * Windows and posts notes to a PostedRecords window. Those notes can be read only after Drain()
 * has moved them out of the message queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "core/ResourceText.h"
#include "winre/PostedRecords.h"
#include "winre/Suitability.h"

namespace qf {
namespace {

// The texts are built from the same numbers, because the findings quote them, as in "6.3.9600".
// The programs list stays at its defaults, so a record counts as WinRE through the recovery flag
// alone unless a test adds an entry.
WimDetails Wim(int major, int minor, int build, int architecture, bool recovery = true) {
    WimDetails d;
    d.information = {};
    d.information.major = major;
    d.information.minor = minor;
    d.information.build = build;
    d.information.architecture = architecture;
    d.information.isRecoveryEnvironment = recovery;
    d.versionText = std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build);
    d.architectureText = architecture == kWimArchX64 ? L"x64" : architecture == kWimArchX86 ? L"x86" : L"(unknown)";
    return d;
}

// Keeps order and count, so one comparison with the expected list also catches a finding that is
// extra, missing or out of place.
std::vector<SuitabilityKind> Kinds(const std::vector<SuitabilityFinding>& findings) {
    std::vector<SuitabilityKind> kinds;
    for (const SuitabilityFinding& f : findings) kinds.push_back(f.kind);
    return kinds;
}

using K = SuitabilityKind;

TEST(Suitability, FindingsInTheirOrder) {
    // The last value of a host is true for 64-bit Windows.
    const SuitabilityHost win10{10, 0, 19045, true}, win11{10, 0, 22621, true}, win7x86{6, 1, 7601, false};
    struct Case {
        const char* name;
        WimDetails wim;
        SuitabilityHost host;
        std::vector<K> kinds;
    };
    // The build test allows a gap of 300: 19045 - 18745 = 300 passes, 19045 - 18744 = 301 does
    // not. It applies only when the major versions agree, so 6.3.9600 on 10.0.19045 gives Version
    // alone. A differing minor version does not stop it: 10.0.10240 on 10.1.20000 gives both
    // Version and OlderBuild. An image that is not WinRE yields that single finding, even where
    // version and architecture differ too.
    const Case cases[] = {
        {"same release, 300 builds of slack", Wim(10, 0, 19041, kWimArchX64), win10, {}},
        {"exactly 300 behind", Wim(10, 0, 18745, kWimArchX64), win10, {}},
        {"301 behind", Wim(10, 0, 18744, kWimArchX64), win10, {K::OlderBuild}},
        {"Windows 10 image on Windows 11", Wim(10, 0, 19041, kWimArchX64), win11, {K::OlderBuild}},
        {"newer build", Wim(10, 0, 22621, kWimArchX64), win10, {}},
        {"8.1 on 10: no build test", Wim(6, 3, 9600, kWimArchX64), win10, {K::Version}},
        {"x86 on x64", Wim(10, 0, 19045, kWimArchX86), win10, {K::Architecture}},
        {"x64 on 32-bit Windows", Wim(6, 1, 7601, kWimArchX64), win7x86, {K::Architecture}},
        {"x86 on 32-bit Windows", Wim(6, 1, 7601, kWimArchX86), win7x86, {}},
        {"nothing known", Wim(0, 0, 0, kWimArchNeither), win10, {K::Version, K::Architecture}},
        {"all three", Wim(10, 0, 10240, kWimArchX86), SuitabilityHost{10, 1, 20000, true},
         {K::Version, K::OlderBuild, K::Architecture}},
        {"WinPE stops at once", Wim(6, 3, 9600, kWimArchX86, false), win10, {K::NotWinRE}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kinds(SuitabilityFindings(c.wim, c.host, Text)), c.kinds) << c.name;
}

// Each finding carries three texts: a message that breaks lines with "\n" and, for a warning, ends
// in a question, a single log line, and a note that breaks lines with "\r\n" and asks nothing.
// Whole strings are compared, so a change of spacing or line breaks fails here.
TEST(Suitability, TextsOfBothForms) {
    const SuitabilityHost win10{10, 0, 19045, true};
    auto version = SuitabilityFindings(Wim(6, 3, 9600, kWimArchX64), win10, Text);
    // An assertion that stops the test, because the lines below index element 0, which must not be
    // done on an empty vector.
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0].message,
              L"Selected WIM file is for a different version of Windows.\nUsing this WIM file is not recommended.\n\n"
              L"    WIM version: 6.3.9600 (Windows 8.1)\n    Windows version: 10.0.19045 (Windows 10)\n\n"
              L"Are you sure you want to use this WIM file?");
    EXPECT_EQ(version[0].logLine, L"Warning: Selected WIM file is for a different version of Windows (6.3.9600)");
    EXPECT_EQ(version[0].note,
              L"Selected WinRE WIM file is for a different version of Windows.\r\nUsing this WIM file is not "
              L"recommended.\r\n  - WIM version: 6.3.9600 (Windows 8.1)\r\n  - Windows version: 10.0.19045 (Windows 10)");

    // Both sides are 10.0, so just the build differs: 22621 - 19041 = 3580, well over the 300
    // allowed. Unlike the version texts, these show no Windows names.
    auto older = SuitabilityFindings(Wim(10, 0, 19041, kWimArchX64), SuitabilityHost{10, 0, 22621, true}, Text);
    ASSERT_EQ(older.size(), 1u);
    EXPECT_EQ(older[0].message,
              L"Selected WIM file is for an older build of Windows.\nIf possible, it's recommended to use a WIM file "
              L"for the current build of Windows.\n\nWIM version: 10.0.19041\nWindows version: 10.0.22621\n\n"
              L"Are you sure you want to use this WIM file?");
    EXPECT_EQ(older[0].logLine, L"Warning: Selected WIM file is for an older build of Windows (10.0.19041)");
    EXPECT_EQ(older[0].note,
              L"Selected WinRE WIM file is for an older build of Windows. If possible, it's\r\nrecommended to use a "
              L"WIM file for the current build of Windows.\r\n  - WIM version: 10.0.19041 | Windows version: 10.0.22621");

    // Version and build equal the host's, which leaves the architecture as the single finding.
    auto arch = SuitabilityFindings(Wim(10, 0, 19045, kWimArchX86), win10, Text);
    ASSERT_EQ(arch.size(), 1u);
    EXPECT_EQ(arch[0].message,
              L"Selected WIM file is a different architecture than Windows.\nUsing this WIM file is not recommended."
              L"\n\nWIM architecture: x86\nWindows architecture: x64\n\nAre you sure you want to use this WIM file?");
    EXPECT_EQ(arch[0].logLine, L"Warning: Selected WIM file is a different architecture than Windows (x86)");
    EXPECT_EQ(arch[0].note,
              L"Selected WinRE WIM file is a different architecture than Windows.\r\nUsing this WIM file is not "
              L"recommended.\r\n  - WIM architecture: x86 | Windows architecture: x64");

    // This one is an error and not a warning, so the message has no question to confirm and the
    // note is the same text.
    auto winpe = SuitabilityFindings(Wim(10, 0, 19045, kWimArchX64, false), win10, Text);
    ASSERT_EQ(winpe.size(), 1u);
    EXPECT_EQ(winpe[0].message, L"Error: Selected WIM file is not a WinRE WIM.");
    EXPECT_EQ(winpe[0].note, winpe[0].message);
}

TEST(Suitability, WinREByInformationListingOrBuildEntry) {
    // The base record fails all three signs of WinRE; each copy below adds one, so each is shown
    // to be enough by itself.
    WimDetails plain = Wim(10, 0, 19045, kWimArchX64, false);
    EXPECT_FALSE(IsWinREImage(plain));
    WimDetails listing = plain;
    listing.programs.isRecoveryEnvironment = true;
    EXPECT_TRUE(IsWinREImage(listing));
    WimDetails built = plain;
    built.programs[kImageQFWinREBuild].present = true;
    EXPECT_TRUE(IsWinREImage(built));
    WimDetails marked = plain;
    // A nonzero p1 is enough even though the entry is not marked present.
    marked.programs[kImageQFWinREBuild].p1 = 10;
    EXPECT_TRUE(IsWinREImage(marked));
    WimDetails winpeBuild = plain;
    // The same two values on the WinPE build entry must not count, so the check has to look at the
    // right entry.
    winpeBuild.programs[kImageQFWinPEBuild].present = true;
    winpeBuild.programs[kImageQFWinPEBuild].p1 = 10;
    EXPECT_FALSE(IsWinREImage(winpeBuild));
}

TEST(Suitability, WindowsNames) {
    struct Case {
        int major, minor, build;
        const wchar_t* name;
    };
    // Within 10.0 the build decides: 21999 is still Windows 10 and 22000 is Windows 11. The build
    // does not help when major and minor match no known pair, as 11.0.22000 shows.
    const Case cases[] = {
        {6, 1, 7601, L"(Windows 7)"},   {6, 2, 9200, L"(Windows 8.0)"},    {6, 3, 9600, L"(Windows 8.1)"},
        {10, 0, 21999, L"(Windows 10)"}, {10, 0, 22000, L"(Windows 11)"},  {6, 0, 6002, L"(unknown version)"},
        {0, 0, 0, L"(unknown version)"}, {11, 0, 22000, L"(unknown version)"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowsName(c.major, c.minor, c.build, Text), c.name) << c.build;
}

// The reporting form against this test host: an image of no known version
// always differs from it.
TEST(Suitability, ReportingFormWarnsThroughNotesAndReply) {
    test::PostedRecords window;
    WorkerState state;
    state.window = window.Handle();
    // Version 0.0 and an unknown architecture differ from whatever Windows runs the test, so at
    // least two warnings are certain.
    WimDetails unknown = Wim(0, 0, 0, kWimArchNeither);
    // Warnings do not refuse the file in this form: the result is true, and the reply tells the
    // caller that there was something to warn about.
    EXPECT_TRUE(CheckSelectedWim(nullptr, unknown, &state));
    EXPECT_EQ(state.reply.load(), kSuitabilityWarned);
    window.Drain();
    // Computed for the running Windows as well, so the test fixes neither the host's version nor
    // the number of notes.
    std::vector<SuitabilityFinding> expected = SuitabilityFindings(unknown, RunningWindows(), Text);
    ASSERT_EQ(window.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(window.notes[i].kind, kNoteStatus);
        EXPECT_EQ(window.notes[i].code, 1);
        EXPECT_EQ(window.notes[i].text, expected[i].note);
    }

    // State and window are used again. Without clearing both, the warning reply and the notes of
    // the first half would still be there, as Drain() appends to the list.
    state.reply.exchange(0);
    window.notes.clear();
    EXPECT_FALSE(CheckSelectedWim(nullptr, Wim(0, 0, 0, kWimArchNeither, false), &state));
    EXPECT_EQ(state.reply.load(), 0);  // an error is no warning
    window.Drain();
    ASSERT_EQ(window.notes.size(), 1u);
    EXPECT_EQ(window.notes[0].text, L"Error: Selected WIM file is not a WinRE WIM.");

    // Neither an owner nor a state: refused, nothing shown.
    EXPECT_FALSE(CheckSelectedWim(nullptr, Wim(10, 0, 19045, kWimArchX64), nullptr));
}

}  // namespace
}  // namespace qf
