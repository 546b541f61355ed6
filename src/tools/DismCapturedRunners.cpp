// The dism.exe runners whose output comes through a pipe: plain capture,
// driver lines followed as progress, and listings handed to a scanner.
#include "core/BackgroundWorker.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"
#include "tools/DismArguments.h"
#include "tools/DismOutputParse.h"
#include "tools/DismSession.h"
#include "tools/ImagePrograms.h"
#include "tools/RedirectedChild.h"

namespace qf {
namespace {

constexpr uint32_t kListingIdlePauseMs = 10;
constexpr uint32_t kListingPipeBytes = 256 * 1024;

}  // namespace

bool DismSession::DismChildCommand(const std::wstring& arguments, std::wstring& commandLine) const {
    // Over a limit the command is refused, never cut into a different one.
    if (dismFolder_.empty() || dismFolder_.size() > kMaxDismWorkingDirectory) return false;
    std::optional<std::wstring> line = DismCommandLine(dismFolder_, arguments, logPath_, logLevel_);
    if (!line || line->size() > kMaxDismCommandLine) return false;
    commandLine = std::move(*line);
    return true;
}

bool DismSession::RunDismCaptured(const std::wstring& arguments) {
    outputLines_.clear();
    lastExitCode_ = 0;
    RedirectedRun run;
    if (!DismChildCommand(arguments, run.commandLine)) return false;
    run.workingDirectory = dismFolder_.c_str();
    run.creationFlags = creationFlags_;
    RedirectedResult result = RunRedirected(run, [this](const std::wstring& line) { outputLines_.push_back(line); });
    if (result.start != RedirectedStart::Started) return false;
    lastExitCode_ = result.exitCode;
    return true;
}

bool DismSession::RunDismDrivers(const std::wstring& arguments, int driverCount, int firstPosition) {
    // Appends: one driver operation may run dism.exe twice and keeps both outputs.
    RedirectedRun run;
    if (!DismChildCommand(arguments, run.commandLine)) return false;
    run.workingDirectory = dismFolder_.c_str();
    run.creationFlags = creationFlags_;
    const std::wstring adding = ResourceText::Load(IDS_ADDING_DRIVER).Wide();
    int count = 0;
    RedirectedResult result = RunRedirected(run, [&](const std::wstring& line) {
        outputLines_.push_back(line);
        std::optional<std::wstring> name = DriverNameFromLine(line);
        if (!name) return;
        ++count;
        PostProgress(firstPosition + count, driverCount, kDismPhaseDrivers, adding + *name);
    });
    if (result.start != RedirectedStart::Started) return false;
    lastExitCode_ = result.exitCode;
    return true;
}

bool DismSession::RunDismListing(const std::wstring& arguments, ImagePrograms& programs) {
    outputLines_.clear();
    lastExitCode_ = 0;
    RedirectedRun run;
    if (!DismChildCommand(arguments, run.commandLine)) return false;
    run.workingDirectory = dismFolder_.c_str();
    run.creationFlags = creationFlags_;
    // A listing of a whole image is long, and dism.exe may say nothing for a
    // while as it opens a large WIM: short pauses, never a busy loop, and a
    // pipe that holds what the child writes meanwhile.
    run.idlePauseMs = kListingIdlePauseMs;
    run.pipeBufferBytes = kListingPipeBytes;
    RedirectedResult result =
        RunRedirected(run, [&programs](const std::wstring& line) { ScanListingLine(line, programs); });
    if (result.start != RedirectedStart::Started) return false;
    lastExitCode_ = result.exitCode;
    return true;
}

}  // namespace qf
