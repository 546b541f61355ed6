// The settings pages' decisions without a window: stored values and the
// controls that show them, visibility, and the script templates byte for
// byte against files written the way the launcher's users see them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "ui/settings/SettingsRules.h"

using namespace qf;

namespace {

std::wstring Text(unsigned number) { return ResourceText::Load(number).Wide(); }

std::optional<std::wstring> Raw(const wchar_t* text) {
    if (text == nullptr) return std::nullopt;
    return std::wstring(text);
}

TEST(SettingsRules, ResolutionOptionSelectsItsEntry) {
    const struct {
        const wchar_t* option;
        int entry;
    } cases[] = {
        {L"/M10", 11},  {L"-m10", 11}, {L"-m11", 12}, {L"-m0", 1},  {L"/m3", 4},  {L"-max", 0}, {L"/Max", 0},
        {L"-m12", -1},  {L"-m", -1},   {L"-m01", -1}, {L"m3", -1},  {L"-m3 ", -1}, {L"-x3", -1}, {L"", -1},
        {L"-maxx", -1}, {L"-mAX", -1}, {L"-m-1", -1}, {L"+m3", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolutionEntryOf(c.option), c.entry) << c.option;
}

TEST(SettingsRules, ResolutionEntryWritesItsOptionAndBack) {
    EXPECT_EQ(ResolutionOptionOf(0), L"-max");
    EXPECT_EQ(ResolutionOptionOf(1), L"-m0");
    EXPECT_EQ(ResolutionOptionOf(12), L"-m11");
    EXPECT_EQ(ResolutionOptionOf(13), L"");
    EXPECT_EQ(ResolutionOptionOf(-1), L"");
    for (int entry = 0; entry < kResolutionEntries; ++entry)
        EXPECT_EQ(ResolutionEntryOf(ResolutionOptionOf(entry)), entry) << entry;
    EXPECT_EQ(StoredResolution(L""), L"-m3");
    EXPECT_EQ(StoredResolution(L"-m12"), L"-m12");  // kept as typed, though it selects nothing
}

TEST(SettingsRules, CheckBoxValues) {
    const struct {
        const wchar_t* stored;
        bool defaultTicked;
        bool shown;
    } cases[] = {
        {L"2", false, true},  {L"1", false, true},  {L"0", true, false}, {L"", true, true},
        {L"", false, false},  {nullptr, true, true}, {nullptr, false, false}, {L"-1", false, true},
        {L"yes", true, false}, {L" 1 ", false, true}, {L"00", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckBoxShows(Raw(c.stored), c.defaultTicked), c.shown)
            << (c.stored ? c.stored : L"(missing)") << " default " << c.defaultTicked;
    EXPECT_STREQ(CheckBoxStores(true), L"1");
    EXPECT_STREQ(CheckBoxStores(false), L"0");
}

TEST(SettingsRules, ComboEntriesOfStoredNumbers) {
    const int dpi[] = {0, 96, 120, 144, 168, 192, 240, 288};
    EXPECT_EQ(EntryWithValue(dpi, 144), 3);
    EXPECT_EQ(EntryWithValue(dpi, 0), 0);
    EXPECT_EQ(EntryWithValue(dpi, 130), -1);
    const struct {
        int stored;
        int entry;
    } zones[] = {{0, 0}, {1, 1}, {98, 98}, {99, 0}, {-3, 0}};
    for (const auto& z : zones) EXPECT_EQ(TimeZoneEntryOf(z.stored, 98), z.entry) << z.stored;
    EXPECT_EQ(StoredTimeZone(0), L"");
    EXPECT_EQ(StoredTimeZone(98), L"98");
}

TEST(SettingsRules, LauncherNumbersOutsideTheirRangeShowTheirFallback) {
    const struct {
        const LauncherNumber* rule;
        const wchar_t* stored;
        int shown;
    } cases[] = {
        {&kMaxSearchTime, L"25", 8},   {&kMaxSearchTime, L"0", 0},    {&kMaxSearchTime, L"20", 20},
        {&kMaxSearchTime, nullptr, 8}, {&kMaxSearchTime, L"x", 8},    {&kMaxSearchTime, L"-1", 8},
        {&kUpdatePrograms, L"3", 0},   {&kUpdatePrograms, L"2", 2},   {&kClosedTransparency, L"5", 0},
        {&kClosedTransparency, L"4", 4}, {&kLauncherStyle, L"1", 1},  {&kLauncherStyle, L"2", 0},
        {&kDisplayCount, L"5", 6},     {&kDisplayCount, L"6", 6},     {&kDisplayCount, L"24", 24},
        {&kDisplayCount, L"25", 6},    {&kDisplayCount, nullptr, 6},  {&kDisplayCount, L"12", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberShown(Raw(c.stored), *c.rule), c.shown) << c.rule->key << " " << (c.stored ? c.stored : L"-");
}

TEST(SettingsRules, DisplayCountIsWrittenOnlyWhenItWasInRangeOrChanged) {
    const struct {
        const wchar_t* stored;
        bool changed;
        bool written;
    } cases[] = {
        {L"5", false, false}, {L"6", false, true},  {L"24", false, true}, {L"25", false, false},
        {L"30", false, false}, {nullptr, false, false}, {L"30", true, true}, {nullptr, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WritesDisplayCount(Raw(c.stored), c.changed), c.written)
            << (c.stored ? c.stored : L"(missing)") << " changed " << c.changed;
}

TEST(SettingsRules, UpdateProgramsAndAccessibility) {
    const struct {
        int stored;
        bool ticked;
        int entry;
        int storedAgain;
    } updates[] = {{0, false, 0, 0}, {1, true, 0, 1}, {2, true, 1, 2}, {3, false, 0, 0}, {-1, false, 0, 0}};
    for (const auto& u : updates) {
        UpdateChoice choice = UpdateChoiceOf(u.stored);
        EXPECT_EQ(choice.ticked, u.ticked) << u.stored;
        EXPECT_EQ(choice.entry, u.entry) << u.stored;
        EXPECT_EQ(StoredUpdatePrograms(choice), u.storedAgain) << u.stored;
    }
    EXPECT_EQ(StoredUpdatePrograms({false, 1}), 0);  // the combo counts only while the box is ticked
    for (int bits = 0; bits <= 3; ++bits) {
        AccessibilityChoice choice = AccessibilityOf(bits);
        EXPECT_EQ(choice.narrator, (bits & 1) != 0) << bits;
        EXPECT_EQ(choice.keyboard, (bits & 2) != 0) << bits;
        EXPECT_EQ(StoredAccessibility(choice), std::to_wstring(bits)) << bits;
    }
    EXPECT_EQ(StoredAccessibility(AccessibilityOf(7)), L"3");  // unknown bits are not kept
}

TEST(SettingsRules, LauncherModes) {
    const struct {
        const wchar_t* stored;
        int entry;
    } cases[] = {{L"WinPE", 0}, {L"WinRE", 1}, {L"cvw", 2}, {L"", 0}, {L"Other", 0}, {L" CVW ", 2}};
    for (const auto& c : cases) EXPECT_EQ(LauncherModeEntry(c.stored), c.entry) << c.stored;
    EXPECT_STREQ(LauncherModeName(2), L"CVW");
    EXPECT_STREQ(LauncherModeName(7), L"WinPE");
}

TEST(SettingsRules, VisibilityRules) {
    const struct {
        bool init, run, build, buildHidden;
        ScriptVisibility shown;
    } cases[] = {
        {false, false, false, false, {false, false, false, false}},
        {true, false, false, true, {true, false, false, false}},
        {false, true, false, false, {false, true, false, false}},
        {false, false, true, false, {false, false, true, false}},
        {false, false, true, true, {false, false, true, true}},
        {false, false, false, true, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        ScriptVisibility v = ScriptControlsShown(c.init, c.run, c.build, c.buildHidden);
        EXPECT_EQ(v.initHide, c.shown.initHide);
        EXPECT_EQ(v.runHide, c.shown.runHide);
        EXPECT_EQ(v.buildHide, c.shown.buildHide);
        EXPECT_EQ(v.buildLog, c.shown.buildLog) << c.build << c.buildHidden;
    }
    EXPECT_TRUE(AlwaysOnTopFor(true, false).ticked);
    EXPECT_FALSE(AlwaysOnTopFor(true, false).enabled);
    EXPECT_FALSE(AlwaysOnTopFor(false, false).ticked);
    EXPECT_TRUE(AlwaysOnTopFor(false, true).ticked);
    EXPECT_TRUE(AlwaysOnTopFor(false, false).enabled);
}

TEST(SettingsRules, BackupFolderCheckAndKitLabel) {
    EXPECT_TRUE(CvwBackupFolderAccepted(false, L"", false));
    EXPECT_FALSE(CvwBackupFolderAccepted(true, L"", false));
    EXPECT_FALSE(CvwBackupFolderAccepted(true, L"D:\\Backups", false));
    EXPECT_TRUE(CvwBackupFolderAccepted(true, L"D:\\Backups", true));
    EXPECT_EQ(KitLabelOf(true, true), KitLabel::Found);
    EXPECT_EQ(KitLabelOf(false, true), KitLabel::Incomplete);
    EXPECT_EQ(KitLabelOf(false, false), KitLabel::NotFound);
}

TEST(SettingsRules, HelpTopics) {
    EXPECT_EQ(SettingsHelpPath(SettingsPage::General), L"howto/builder_settings.htm#General");
    EXPECT_EQ(SettingsHelpPath(SettingsPage::ProgramPaths), L"howto/builder_settings.htm#ProgramPaths");
    EXPECT_EQ(SettingsHelpPath(SettingsPage::CvwWinRE), L"howto/builder_settings.htm#CVWWinRE");
}

TEST(SettingsRules, ScriptTemplatesMatchTheirFilesByteForByte) {
    const struct {
        ScriptTemplate which;
        const char* fixture;
    } cases[] = {{ScriptTemplate::Init, "settings/InitScript.cmd"},
                 {ScriptTemplate::Run, "settings/RunScript.cmd"},
                 {ScriptTemplate::Build, "settings/BuildScript.cmd"},
                 {ScriptTemplate::Autorun, "settings/autorun.cmd"}};
    for (const auto& c : cases) {
        std::string expected = test::ReadBytes(test::FixturePath(c.fixture));
        ASSERT_FALSE(expected.empty()) << c.fixture;
        EXPECT_EQ(BuildTextBytes(ScriptTemplateText(c.which, Text)), expected) << c.fixture;
    }
}

TEST(SettingsRules, ScriptTemplateWrittenToDiskKeepsItsBytes) {
    test::TempDir folder;
    std::wstring path = folder.File(ScriptFileName(ScriptTemplate::Build));
    ASSERT_TRUE(WriteBuildText(path, ScriptTemplateText(ScriptTemplate::Build, Text)));
    EXPECT_EQ(test::ReadBytes(path), test::ReadBytes(test::FixturePath("settings/BuildScript.cmd")));
}

}  // namespace
