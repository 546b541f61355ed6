// The command line: argument vectors through the grammar, the checks and
// the choice of the usage text, as start-up dispatches them. Input: the
// arguments, one a line; the usage's numbered texts are taken from them too
// (a language library is outside input as well).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "app/CommandChecks.h"
#include "app/UsageText.h"
#include "core/TextCodec.h"
#include "process/CommandLine.h"
#include "process/ExitCodes.h"
#include "support/FuzzText.h"

using namespace qf;

namespace {

// Where a line ends: start-up's own exit code, or an operation that sets its own.
struct Outcome {
    int exitCode = kExitSuccess;
    bool operationRuns = false;
    bool usageShown = false;
    UsageVariant usage = UsageVariant::General;
    bool usageWithError = false;
};

// Braces of the rich text outside its escapes: the text lacks only its final "}".
int OpenGroups(std::string_view rtf) {
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') ++i;
        else if (rtf[i] == '{') ++depth;
        else if (rtf[i] == '}') QF_FUZZ_CHECK(--depth >= 1);
    }
    return depth;
}

void CheckNumbers(const CommandLine& line) {
    for (std::wstring_view name : {L"force", L"cvw", L"um", L"lang", L"idt", L"mdl"}) {
        if (!line.IsPresent(name)) {
            QF_FUZZ_CHECK(line.IntValue(name) == 0 && !line.HasValue(name));
            continue;
        }
        const int value = line.IntValue(name);
        if (line.IsNumberInRange(name, 5, 120)) QF_FUZZ_CHECK(value >= 5 && value <= 120);
        if (line.IsNumberInRange(name, 0, 1)) QF_FUZZ_CHECK(value == 0 || value == 1);
        if (line.IsNumber(name)) QF_FUZZ_CHECK(line.HasValue(name));
    }
}

Outcome Conclude(const CommandVerdict& verdict, bool isBootWim) {
    Outcome o;
    QF_FUZZ_CHECK(!verdict.run || (verdict.valid && !verdict.showUsage));
    if (isBootWim)
        QF_FUZZ_CHECK(verdict.usage == UsageVariant::BootWim || verdict.usage == UsageVariant::BootWimCvw);
    else
        QF_FUZZ_CHECK(verdict.usage == UsageVariant::Build || verdict.usage == UsageVariant::BuildCvw);
    if (!verdict.valid) o.exitCode = kExitInvalidCommandLine;
    o.operationRuns = verdict.run;
    o.usageShown = verdict.showUsage;
    o.usage = verdict.usage;
    o.usageWithError = !verdict.valid;
    // Without a window or a run, nothing else could tell the caller what happened.
    QF_FUZZ_CHECK(o.operationRuns || o.usageShown || o.exitCode == kExitInvalidCommandLine);
    return o;
}

Outcome Dispatch(CommandLine& line) {
    DeclareLanguageOption(line);
    if (line.IsPresent(L"lang")) line.Value(L"lang");
    Outcome o;
    switch (ChooseMainPath(line)) {
        case MainPath::BootWim:
            QF_FUZZ_CHECK(line.IsPresent(L"bootwim"));
            o = Conclude(CheckBootWimCommand(line), true);
            break;
        case MainPath::Build:
            QF_FUZZ_CHECK(line.IsPresent(L"build") || line.IsPresent(L"create"));
            o = Conclude(CheckBuildCommand(line), false);
            break;
        case MainPath::GeneralUsage:
            o.usageShown = true;
            break;
        case MainPath::Wizard:
            QF_FUZZ_CHECK(line.AllAccountedFor());
            o.operationRuns = true;
            break;
        case MainPath::Invalid:
            QF_FUZZ_CHECK(!line.AllAccountedFor());
            o.exitCode = kExitInvalidCommandLine;
            o.usageShown = true;
            o.usageWithError = true;
            break;
        default:
            QF_FUZZ_CHECK(!"a path the dispatch does not know");
    }
    CheckNumbers(line);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::wstring> arguments{L"C:\\QFWinPE\\QFWinPE.exe"};
    const std::wstring text = qf::fuzz::WideText(qf::fuzz::Bytes(data, size));
    for (size_t at = 0; at <= text.size() && arguments.size() < 64;) {
        size_t end = std::min(text.find(L'\n', at), text.size());
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }

    CommandLine line;
    line.Parse(arguments);
    QF_FUZZ_CHECK(line.Entries().size() + 1 == arguments.size());
    const Outcome outcome = Dispatch(line);
    QF_FUZZ_CHECK(outcome.exitCode == kExitSuccess || outcome.exitCode == kExitInvalidCommandLine);

    // The same vector decides the same way.
    CommandLine again;
    again.Parse(arguments);
    const Outcome second = Dispatch(again);
    QF_FUZZ_CHECK(second.exitCode == outcome.exitCode && second.usageShown == outcome.usageShown &&
                  second.operationRuns == outcome.operationRuns);

    if (outcome.usageShown) {
        UsageTextSource texts = [&](int number) {
            return WideToUtf8(arguments[static_cast<size_t>(number) % arguments.size()]);
        };
        const std::string rtf = BuildUsageText(outcome.usage, outcome.usageWithError, texts);
        QF_FUZZ_CHECK(rtf.rfind("{\\rtf1", 0) == 0);
        QF_FUZZ_CHECK(OpenGroups(rtf) == 1);
        const std::string escaped = EscapeNonAscii(rtf);
        QF_FUZZ_CHECK(std::all_of(escaped.begin(), escaped.end(), [](char c) { return (c & 0x80) == 0; }));
        QF_FUZZ_CHECK(OpenGroups(escaped) == 1);
    }
    FormatNumbers(WideToUtf8(arguments.back()), {INT_MIN, 0, INT_MAX});
    return 0;
}
