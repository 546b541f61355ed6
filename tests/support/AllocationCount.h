// Live heap allocations of the test program (operator new minus delete), to
// show that a record handed between threads is freed exactly once.
#pragma once

namespace qf::test {
long long LiveAllocations();
// Allocations made so far, freed or not.
long long AllocationsMade();
}
