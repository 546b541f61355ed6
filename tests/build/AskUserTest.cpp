#include <gtest/gtest.h>

#include <windows.h>

#include "build/BuildConfig.h"
#include "build/BuildPipeline.h"
#include "build/BuildRun.h"
#include "core/BackgroundWorker.h"
#include "core/ProgressNote.h"
#include "core/ReplyCell.h"

using namespace qf;

namespace {

// Unattended builds never ask: the answer is Cancel and the cell holds it.
TEST(AskUser, UnattendedAnswersCancelAtOnce) {
    WorkerState state;
    BuildConfig config;
    config.unattended = true;
    BuildRun run(state, config);
    AnswerCell(4);
    EXPECT_EQ(AskUser(run, kStatusRetryCancel, L"Mount Error", L"message"), IDCANCEL);
    EXPECT_EQ(ReplyCell().load(), IDCANCEL);
}

// A prompt that nothing receives is answered Cancel instead of waiting for ever.
TEST(AskUser, PromptWithoutWindowCountsAsCancel) {
    WorkerState state;  // no window: the note cannot be posted
    BuildConfig config;
    BuildRun run(state, config);
    EXPECT_EQ(AskUser(run, kStatusRetryCancel, L"Unmount Error", L"message"), IDCANCEL);
    EXPECT_EQ(AskUser(run, kStatusOk, L"Build Paused", L"message"), IDCANCEL);
}

}  // namespace
