#include <gtest/gtest.h>

#include <vector>

#include "build/BuildConfig.h"
#include "build/PipelineRules.h"
#include "res/TextIds.h"
#include "tools/DismSession.h"
#include "ui/PromptNote.h"

using namespace qf;

namespace {

TEST(PipelineRules, TitleTexts) {
    struct Case {
        int project, architecture, type;
        unsigned projectText, archText, suffix;
    } cases[] = {
        {kProjectQFWinRE, kArchAmd64, kBuildBootMedia, IDS_PROJECT_QFWINRE, 0, 0},
        {kProjectQFWinRE, kArchX86, kBuildBootFile, IDS_PROJECT_QFWINRE, 0, IDS_PIPE_SUFFIX_BOOTFILE},
        {kProjectQFWinRE, kArchAmd64, kBuildModifyWinRE, IDS_PROJECT_QFWINRE, 0, IDS_PIPE_SUFFIX_UPDATE_WINRE},
        {kProjectQFWinRE, kArchAmd64, kBuildCvwBootWim, IDS_PROJECT_QFWINRE, 0, IDS_PIPE_SUFFIX_CVW_BOOTWIM},
        {kProjectQFWinRE, kArchAmd64, kBuildCvwWinRE, IDS_PROJECT_QFWINRE, 0, IDS_PIPE_SUFFIX_CVW_WINRE},
        {kProjectQFWinPE, kArchAmd64, kBuildBootMedia, IDS_PROJECT_QFWINPE, IDS_PIPE_ARCH_AMD64_CLOSE, 0},
        {kProjectQFWinPE, kArchX86, kBuildBootFile, IDS_PROJECT_QFWINPE, IDS_PIPE_ARCH_X86_CLOSE,
         IDS_PIPE_SUFFIX_BOOTFILE},
    };
    for (const Case& c : cases) {
        TitleTexts t = ChooseTitleTexts(c.project, c.architecture, c.type);
        EXPECT_EQ(t.project, c.projectText) << c.project << "/" << c.type;
        EXPECT_EQ(t.architectureClose, c.archText) << c.project << "/" << c.type;
        EXPECT_EQ(t.suffix, c.suffix) << c.project << "/" << c.type;
    }
}

TEST(PipelineRules, EffectiveOptions) {
    const RunOptions allOn{true, true, true, false, true, true};
    const CvwBuildOptions cvw{true, true, false, 15};
    struct Case {
        const char* name;
        RunOptions project;
        CvwBuildOptions cvw;
        int type;
        bool unattended;
        int major, minor;
        RunOptions expected;
        bool optimizeAfter, note;
    } cases[] = {
        {"boot media keeps the project's options", allOn, cvw, kBuildBootMedia, false, 10, 0, allOn, true, false},
        {"unattended switches pause off", allOn, cvw, kBuildBootMedia, true, 10, 0,
         {false, true, true, false, true, true}, true, false},
        {"update WinRE optimizes by its own flag", {false, true, false, false, false, false}, cvw,
         kBuildModifyWinRE, false, 10, 0, {false, true, false, false, false, false}, false, false},
        {"CVW on Windows 10 takes the CVW values", allOn, cvw, kBuildCvwBootWim, false, 10, 0,
         {true, true, true, true, false, false}, true, true},
        {"CVW optimizes only from Windows 8", allOn, cvw, kBuildCvwWinRE, false, 6, 1,
         {true, false, true, true, false, false}, false, true},
        {"CVW on Windows 8 optimizes", allOn, cvw, kBuildCvwWinRE, false, 6, 2,
         {true, true, true, true, false, false}, true, true},
        {"CVW optimize off", allOn, {false, false, true, 15}, kBuildCvwWinRE, false, 10, 0,
         {true, false, true, false, true, false}, false, false},
        {"CVW with build script off needs no note", {false, false, false, false, false, true}, cvw,
         kBuildCvwBootWim, false, 10, 0, {false, true, false, true, false, false}, true, false},
    };
    for (const Case& c : cases) {
        EffectiveOptions e = ChooseEffectiveOptions(c.project, c.cvw, c.type, c.unattended, c.major, c.minor);
        const RunOptions& o = e.options;
        const RunOptions& x = c.expected;
        EXPECT_EQ(o.pauseBuild, x.pauseBuild) << c.name;
        EXPECT_EQ(o.optimizeWim, x.optimizeWim) << c.name;
        EXPECT_EQ(o.optimizeWinREWim, x.optimizeWinREWim) << c.name;
        EXPECT_EQ(o.addInstalledDrivers, x.addInstalledDrivers) << c.name;
        EXPECT_EQ(o.buildScript, x.buildScript) << c.name;
        EXPECT_EQ(o.useStartnetCmd, x.useStartnetCmd) << c.name;
        EXPECT_EQ(e.optimizeAfterUnmount, c.optimizeAfter) << c.name;
        EXPECT_EQ(e.buildScriptDisabledNote, c.note) << c.name;
    }
}

TEST(PipelineRules, WinRESource) {
    struct Case {
        const char* name;
        int type;
        bool selected, allowReplace;
        int major, minor;
        uint64_t freeMiB;
        int minFree;
        WinRESource source;
        bool switched;
    } cases[] = {
        {"boot media from the backup", kBuildBootMedia, false, false, 10, 0, 0, 15, WinRESource::Backup, false},
        {"boot media from the selected WIM", kBuildBootMedia, true, false, 6, 1, 0, 15, WinRESource::SelectedWim,
         false},
        {"update WinRE from the backup", kBuildModifyWinRE, false, false, 10, 0, 500, 15, WinRESource::Backup, false},
        {"CVW WinRE from the installed WinRE", kBuildCvwWinRE, false, false, 10, 0, 0, 15,
         WinRESource::InstalledWinRE, false},
        {"CVW WinRE: a selected WIM needs the replace option", kBuildCvwWinRE, true, false, 10, 0, 500, 15,
         WinRESource::InstalledWinRE, false},
        {"CVW WinRE from the selected WIM", kBuildCvwWinRE, true, true, 10, 0, 500, 15, WinRESource::SelectedWim,
         false},
        {"Windows 7 below the free space", kBuildCvwWinRE, false, false, 6, 1, 14, 15, WinRESource::Backup, true},
        {"Windows 7 at the free space", kBuildCvwWinRE, false, false, 6, 1, 15, 15, WinRESource::InstalledWinRE,
         false},
        {"Windows 7 below it with a selected WIM", kBuildCvwWinRE, true, true, 6, 1, 3, 15, WinRESource::Backup,
         true},
        {"Windows 8 ignores the free space", kBuildCvwWinRE, false, false, 6, 2, 1, 15, WinRESource::InstalledWinRE,
         false},
    };
    for (const Case& c : cases) {
        WinRESourceChoice choice =
            ChooseWinRESource(c.type, c.selected, c.allowReplace, c.major, c.minor, c.freeMiB, c.minFree);
        EXPECT_EQ(choice.source, c.source) << c.name;
        EXPECT_EQ(choice.switchedToBackup, c.switched) << c.name;
    }
}

TEST(PipelineRules, FinalStatusAndFinishedCode) {
    struct Case {
        bool canceled, failed, warnings;
        unsigned text;
        int code;
    } cases[] = {
        {false, false, false, IDS_PIPE_STATUS_SUCCESS, 0},
        {false, false, true, IDS_PIPE_STATUS_WARNINGS, 0},
        {false, true, true, IDS_PIPE_STATUS_FAILED, 2},
        {true, true, true, IDS_PIPE_STATUS_CANCELED, 1},
        {true, false, false, IDS_PIPE_STATUS_CANCELED, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FinalStatusText(c.canceled, c.failed, c.warnings), c.text) << c.canceled << c.failed << c.warnings;
        EXPECT_EQ(FinishedCode(c.canceled, c.failed), c.code) << c.canceled << c.failed;
    }
}

TEST(PipelineRules, FailureNumbersAndOptimizeDetails) {
    EXPECT_EQ(ReportedExitCode(kDismExitCode, 0xC1420127u), 0xC1420127u);
    EXPECT_EQ(ReportedExitCode(kDismFailed, 5), 0u);
    EXPECT_EQ(ReportedExitCode(kDismManyImages, 5), 0u);
    EXPECT_EQ(OptimizeWarningDetail(kDismExitCode), OptimizeDetail::OutputLines);
    EXPECT_EQ(OptimizeWarningDetail(kDismTooOld), OptimizeDetail::TooOld);
    EXPECT_EQ(OptimizeWarningDetail(kDismManyImages), OptimizeDetail::ManyImages);
    EXPECT_EQ(OptimizeWarningDetail(kDismFailed), OptimizeDetail::None);
}

TEST(PipelineRules, UnmountPreparationAndRetries) {
    std::vector<int32_t> positions = PrepareUnmountPositions();
    ASSERT_EQ(positions.size(), 21u);
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<int32_t>(i * 5));
    EXPECT_FALSE(CleanUpBeforeUnmountRetry(1));
    EXPECT_TRUE(CleanUpBeforeUnmountRetry(2));
    EXPECT_TRUE(CleanUpBeforeUnmountRetry(3));
}

TEST(PromptNote, SplitPromptText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* caption;
        const wchar_t* message;
    } cases[] = {
        {L"Mount Error|The image\n\nRetry?", L"Mount Error", L"The image\n\nRetry?"},
        {L"A|B|C", L"A", L"B|C"},
        {L"|only a message", L"", L"only a message"},
        {L"Caption|", L"Caption", L""},
        {L"no bar at all", L"Default", L"no bar at all"},
        {L"", L"Default", L""},
    };
    for (const Case& c : cases) {
        PromptText p = SplitPromptText(c.text, L"Default");
        EXPECT_EQ(p.caption, c.caption) << c.text;
        EXPECT_EQ(p.message, c.message) << c.text;
    }
    EXPECT_EQ(SplitPromptText(L"just text").caption, L"QFWinPE/RE Builder");
}

}  // namespace
