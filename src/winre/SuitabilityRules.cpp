// The findings of the suitability check; no Windows headers.
#include "winre/SuitabilityRules.h"

#include <cstdarg>
#include <cwchar>

#include "core/FormatText.h"
#include "res/TextIds.h"

namespace qf {
namespace {

// Yes for the right architecture only: an unknown one (0) differs too.
bool ArchitectureMatches(int architecture, bool host64) {
    return architecture == (host64 ? kWimArchX64 : kWimArchX86);
}

}  // namespace

bool IsWinREImage(const WimDetails& details) {
    // One sign is enough. When GetWimInfo failed and its record was cleared, the program listing
    // can still identify the image.
    return details.information.isRecoveryEnvironment || details.programs.isRecoveryEnvironment ||
           BuildEntryUsed(details.programs[kImageQFWinREBuild]);
}

std::wstring WindowsName(int major, int minor, int build, WimTextLoader text) {
    // Stays in force for pairs not listed below, such as 6.0.
    unsigned id = IDS_SUIT_WINDOWS_UNKNOWN;
    if (major == 6 && minor == 1) id = IDS_SUIT_WINDOWS_7;
    else if (major == 6 && minor == 2) id = IDS_SUIT_WINDOWS_80;
    else if (major == 6 && minor == 3) id = IDS_SUIT_WINDOWS_81;
    else if (major == 10) id = build < 22000 ? IDS_SUIT_WINDOWS_10 : IDS_SUIT_WINDOWS_11;
    return text(id);
}

std::vector<SuitabilityFinding> SuitabilityFindings(const WimDetails& details, const SuitabilityHost& host,
                                                    WimTextLoader text) {
    std::vector<SuitabilityFinding> findings;
    if (!IsWinREImage(details)) {
        std::wstring error = text(IDS_SUIT_ERR_NOT_WINRE);
        // Both forms of the check show the same error text. Returning here keeps NotWinRE the only
        // finding, so callers never get a question after a refusal.
        findings.push_back({SuitabilityKind::NotWinRE, error, error, error});
        return findings;
    }
    const WimInfo& wim = details.information;
    const std::wstring& version = details.versionText;
    const std::wstring areYouSure = text(IDS_SUIT_ARE_YOU_SURE);

    // Builds are left out of this test; two Windows 10 kernels with equal minor numbers go on to
    // the build test below.
    if (wim.major != host.major || wim.minor != host.minor) {
        std::wstring wimName = WindowsName(wim.major, wim.minor, wim.build, text);
        std::wstring hostName = WindowsName(host.major, host.minor, host.build, text);
        std::wstring windowsVersion = text(IDS_SUIT_WINDOWS_VERSION);
        SuitabilityFinding f;
        f.kind = SuitabilityKind::Version;
        // The arguments must keep the order and types of the placeholders in the numbered texts.
        // The question is three texts joined: the WIM's line, the running Windows' line and the
        // closing question.
        f.message = FormatText(text(IDS_SUIT_FMT_ASK_VERSION).c_str(), version.c_str(), wimName.c_str()) +
                    FormatText(text(IDS_SUIT_FMT_ASK_WINDOWS_LINE).c_str(), windowsVersion.c_str(), host.major,
                           host.minor, host.build, hostName.c_str()) +
                    areYouSure;
        f.logLine = FormatText(text(IDS_SUIT_FMT_LOG_VERSION).c_str(), version.c_str());
        f.note = FormatText(text(IDS_SUIT_FMT_NOTE_VERSION).c_str(), version.c_str(), wimName.c_str()) +
                 FormatText(text(IDS_SUIT_FMT_NOTE_WINDOWS_LINE).c_str(), windowsVersion.c_str(), host.major,
                        host.minor, host.build, hostName.c_str());
        findings.push_back(std::move(f));
    }

    // 300 builds of slack: a WIM of the same release a few updates behind
    // (19041 on 19045) is as good as current.
    bool older = wim.minor < host.minor || (wim.minor == host.minor && wim.build + 300 < host.build);
    // The slack is strict: 18363 + 300 = 18663 is below 19045 and gives a finding, but 19041 + 300
    // = 19341 is not, and a gap of exactly 300 passes too. A WIM newer than the host gives no
    // finding here. A lower minor number under major 10 gives this finding as well as the Version
    // one.
    if (wim.major == 10 && host.major == 10 && older) {
        SuitabilityFinding f;
        f.kind = SuitabilityKind::OlderBuild;
        f.message = FormatText(text(IDS_SUIT_FMT_ASK_BUILD).c_str(), version.c_str(), host.major, host.minor,
                           host.build) +
                    areYouSure;
        f.logLine = FormatText(text(IDS_SUIT_FMT_LOG_BUILD).c_str(), version.c_str());
        f.note = FormatText(text(IDS_SUIT_FMT_NOTE_BUILD).c_str(), version.c_str(), host.major, host.minor, host.build);
        findings.push_back(std::move(f));
    }

    // Tested whatever the two checks above found, so one WIM can collect several findings, each
    // asked in turn.
    if (!ArchitectureMatches(wim.architecture, host.is64Bit)) {
        const std::wstring& wimArch = details.architectureText;
        // The host's side is named from its own flag, while the WIM's side reuses the text already
        // in the record, so an unknown architecture is shown in that record's wording.
        std::wstring hostArch = text(host.is64Bit ? IDS_ARCH_TEXT_X64 : IDS_ARCH_TEXT_X86);
        std::wstring wimLabel = text(IDS_SUIT_WIM_ARCHITECTURE);
        std::wstring hostLabel = text(IDS_SUIT_WINDOWS_ARCHITECTURE);
        SuitabilityFinding f;
        f.kind = SuitabilityKind::Architecture;
        f.message = FormatText(text(IDS_SUIT_FMT_ASK_ARCH).c_str(), wimLabel.c_str(), wimArch.c_str(),
                           hostLabel.c_str(), hostArch.c_str()) +
                    areYouSure;
        f.logLine = FormatText(text(IDS_SUIT_FMT_LOG_ARCH).c_str(), wimArch.c_str());
        f.note = FormatText(text(IDS_SUIT_FMT_NOTE_ARCH).c_str(), wimLabel.c_str(), wimArch.c_str(), hostLabel.c_str(),
                        hostArch.c_str());
        findings.push_back(std::move(f));
    }
    return findings;
}

}  // namespace qf
