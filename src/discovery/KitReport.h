// What the requirements check says about the deployment kit of a QFWinPE
// build: the kit report after DiscoverKit and the Windows PE file check
// after the DISM checks. The check logs the lines, shows the error text and,
// when unattended, ends with the exit code.
#pragma once
#include <string>
#include <vector>

#include "discovery/DeploymentKit.h"

namespace qf {

inline constexpr int kExitKitNotFound = 101;
inline constexpr int kExitWinPEFilesMissing = 106;

enum class KitSituation {
    Found,
    NotFoundAddOnRequired,     // the kit folder is still empty
    NotFound,
    InvalidAddOnRequired,      // the kit folder is set
    Invalid,
};

KitSituation ClassifyKit(const DeploymentKit& kit, bool found);

struct KitCheckReport {
    bool ok = false;
    std::vector<std::wstring> logLines;
    std::wstring errorText;  // shown; empty when ok
    int exitCode = 0;        // for an unattended build; 0 when ok
};

// After DiscoverKit on the Source setting with search allowed.
KitCheckReport ReportKit(const DeploymentKit& kit, bool found);

// The chosen architecture's winpe.wim must be there in an unattended build;
// otherwise at least one of the two.
KitCheckReport CheckWinPEFiles(const DeploymentKit& kit, bool unattended, bool amd64);

}  // namespace qf
