#include "app/CommandChecks.h"

namespace qf {
namespace {

constexpr int kForceDelayMin = 5;
constexpr int kForceDelayMax = 120;

// Boot WIM's /reset and /remove accept only quiet, cvw (and lang) besides
// themselves, and no values.
bool ResetOrRemoveIsValid(CommandLine& line, const wchar_t* command) {
    line.Reset();
    for (const wchar_t* name : {L"bootwim", command, L"quiet", L"cvw"}) line.Declare(name, false, false);
    return line.AllAccountedFor();
}

// The usage that goes with a checked command, and whether it runs. An invalid
// CVW command comes from Corvane, not a user: it gets no window.
CommandVerdict Conclude(CommandVerdict verdict, const CommandLine& line, UsageVariant usage,
                        UsageVariant cvwUsage) {
    const bool cvw = line.IsPresent(L"cvw");
    verdict.usage = cvw ? cvwUsage : usage;
    if (!verdict.valid) {
        verdict.showUsage = !cvw;
        return verdict;
    }
    verdict.showUsage = line.IsPresent(L"?");
    verdict.run = !verdict.showUsage;
    return verdict;
}

}  // namespace

void DeclareLanguageOption(CommandLine& line) { line.Declare(L"lang", true, true); }

MainPath ChooseMainPath(CommandLine& line) {
    for (const wchar_t* name : {L"bootwim", L"build", L"create", L"?"}) line.Declare(name, true, false);
    bool bootWim = line.IsPresent(L"bootwim");
    bool build = line.IsPresent(L"build") || line.IsPresent(L"create");
    int commands = int(bootWim) + int(line.IsPresent(L"build")) + int(line.IsPresent(L"create"));
    if (commands == 1 && bootWim) {
        line.Reset();
        for (const wchar_t* name : {L"bootwim", L"remove", L"noboot", L"status", L"reset", L"quiet", L"force",
                                    L"run", L"idt", L"mdl", L"cvw", L"rebuild", L"?"})
            line.Declare(name, true, false);
        return MainPath::BootWim;
    }
    if (commands == 1 && build) {
        line.Reset();
        for (const wchar_t* name : {L"build", L"create", L"qfwinre", L"qfwinpe", L"md", L"32", L"64"})
            line.Declare(name, false, false);
        for (const wchar_t* name : {L"cvw", L"rebuild", L"um", L"?"}) line.Declare(name, true, false);
        return MainPath::Build;
    }
    if (line.IsPresent(L"?")) return MainPath::GeneralUsage;
    return line.AllAccountedFor() ? MainPath::Wizard : MainPath::Invalid;
}

CommandVerdict CheckBootWimCommand(CommandLine& line) {
    CommandVerdict verdict;
    verdict.valid = line.AllAccountedFor();
    if (line.HasValue(L"force") && !line.IsNumberInRange(L"force", kForceDelayMin, kForceDelayMax))
        verdict.valid = false;
    if (line.HasValue(L"cvw") && !line.IsNumberInRange(L"cvw", 0, 1)) verdict.valid = false;
    if (verdict.valid && line.IsPresent(L"reset")) verdict.valid = ResetOrRemoveIsValid(line, L"reset");
    else if (verdict.valid && line.IsPresent(L"remove")) verdict.valid = ResetOrRemoveIsValid(line, L"remove");

    return Conclude(verdict, line, UsageVariant::BootWim, UsageVariant::BootWimCvw);
}

CommandVerdict CheckBuildCommand(const CommandLine& line) {
    CommandVerdict verdict;
    verdict.valid = line.AllAccountedFor();
    if (line.HasValue(L"cvw") && !line.IsNumberInRange(L"cvw", 0, 1)) verdict.valid = false;
    return Conclude(verdict, line, UsageVariant::Build, UsageVariant::BuildCvw);
}

}  // namespace qf
