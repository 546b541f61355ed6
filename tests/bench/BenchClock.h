// The benchmarks' clock: milliseconds from the performance counter.
#pragma once

#include <windows.h>

namespace qfbench {

inline double Now() {
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

}  // namespace qfbench
