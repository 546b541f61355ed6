// Applying the registry tables of RegistryPlan.h to hives loaded below
// HKEY_LOCAL_MACHINE. Used by the configure stage, the program stages and
// the tests, which apply the same tables to hives of their own.
#pragma once
#include <string>
#include <vector>

#include "build/RegistryPlan.h"

namespace qf {

// Applies the steps in order: a key that cannot be created skips its values
// (and a following onlyAfterPrevious step) and makes the result false;
// deletions and failed value writes never do. Strings are written with their
// terminating zero; every key is closed right after its values.
bool ApplyRegSteps(const std::vector<RegStep>& steps, const HiveNames& hives);

}  // namespace qf
