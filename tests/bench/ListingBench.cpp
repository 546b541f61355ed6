// Times the image listing scanner over a listing file: the bytes are split
// into lines the way the process runner hands them on (line feed ends a
// line, carriage return dropped, bytes widened) and each line is scanned,
// nothing kept. Prints the best of the rounds in milliseconds and what the
// scan found, so that a wrong scan cannot pass for a fast one.
//
//   listingbench.exe LISTINGFILE [ROUNDS]
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/ImagePrograms.h"

using namespace qf;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    int rounds = argc > 2 ? _wtoi(argv[2]) : 5;
    FILE* f = _wfopen(argv[1], L"rb");
    if (!f) return 3;
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    fclose(f);

    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    double best = 1e30;
    size_t lines = 0;
    ImagePrograms programs;
    for (int round = 0; round < rounds; ++round) {
        ::QueryPerformanceCounter(&start);
        programs.Clear();
        lines = 0;
        std::wstring line;
        for (char c : bytes) {
            if (c == '\n') {
                ScanListingLine(line, programs);
                line.clear();
                ++lines;
            } else if (c != '\r') {
                line += static_cast<wchar_t>(static_cast<unsigned char>(c));
            }
        }
        FinishImagePrograms(programs);
        ::QueryPerformanceCounter(&end);
        double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (ms < best) best = ms;
    }
    std::printf("lines=%zu scan_ms=%.3f corvane=%ls winre=%ls builder=%ls recovery=%d\n", lines, best,
                programs[kImageCorvane].versionText.c_str(), programs[kImageQFWinREBuild].versionText.c_str(),
                programs[kImageBuilder].versionText.c_str(), programs.isRecoveryEnvironment ? 1 : 0);
    return 0;
}
