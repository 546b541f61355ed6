#include "build/BuildRun.h"

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"

namespace qf {

BuildRun::BuildRun(WorkerState& workerState, BuildConfig& buildConfig)
    : state(workerState), config(buildConfig), dism(&workerState) {
    const std::wstring& program = config.programFolder;
    workingWim = program + (WinPE() ? L"\\ISO\\sources\\boot.wim" : L"\\build\\winre.wim");
    mountFolder = program + L"\\mount";
}

std::wstring BuildRun::ImageName() const {
    return ResourceText::Load(WinPE() ? IDS_PIPE_IMAGE_WINPE : IDS_PIPE_IMAGE_WINRE).Wide();
}

std::wstring BuildRun::ProjectName() const {
    return ResourceText::Load(WinPE() ? IDS_PROJECT_QFWINPE : IDS_PROJECT_QFWINRE).Wide();
}

bool BuildRun::Checkpoint() {
    if (state.CancelRequested()) canceled = true;
    return canceled;
}

void BuildRun::Fail(const std::wstring& text, int exitCode) {
    failed = true;
    failureText = text.substr(0, kMaxFailureTextLength);
    SetExitCode(exitCode);
}

void BuildRun::SetExitCode(int exitCode) const {
    if (config.unattended) Process().exitCode = exitCode;
}

void BuildRun::Show(const std::wstring& text) const { PostNote(state, ProgressNote::Status(text)); }

void BuildRun::LogAndShow(const std::wstring& text) const {
    BuildLog::LogLine(text);
    Show(text);
}

void BuildRun::Progress(int32_t position, int32_t overall) const {
    PostNote(state, ProgressNote::Progress(position, 100, overall));
}

void BuildRun::LogDismOutput() const {
    for (const std::wstring& line : dism.OutputLines()) {
        if (!line.empty()) BuildLog::LogLine(line, 1, true);
    }
}

CvwBuildOptions& BuildCvwOptions() {
    static CvwBuildOptions options;
    return options;
}

}  // namespace qf
