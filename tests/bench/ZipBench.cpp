// Times the built-in zip extraction and the CryptoAPI SHA-256 of one archive;
// tests/bench/zip.sh runs unzip and sha256sum on the same archive in the same
// run and prints the ratios. The best of RUNS is printed, with what each run
// produced (files, bytes, digest), so that a wrong result cannot pass for a
// fast one.
//
//   zipbench.exe ARCHIVE DESTFOLDER [RUNS]
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/FileTree.h"
#include "drivers/Usb3Digest.h"
#include "drivers/ZipItems.h"

#include "BenchClock.h"

using namespace qf;
using qfbench::Now;

namespace {

void CountTree(const std::wstring& folder, size_t& files, uint64_t& bytes) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CountTree(folder + L"\\" + name, files, bytes);
        } else {
            ++files;
            bytes += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring archive = argv[1];
    const std::wstring dest = argv[2];
    const int runs = argc > 3 ? _wtoi(argv[3]) : 3;

    double extractBest = -1;
    size_t files = 0;
    uint64_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        DeleteTree(dest);
        const double start = Now();
        const bool ok = ExtractZipItems(archive, dest, L"");
        const double ms = Now() - start;
        if (!ok) {
            std::printf("extraction failed\n");
            return 1;
        }
        if (extractBest < 0 || ms < extractBest) extractBest = ms;
        files = 0;
        bytes = 0;
        CountTree(dest, files, bytes);
    }

    double hashBest = -1;
    std::string digest;
    for (int i = 0; i < runs; ++i) {
        DWORD error = 0;
        const double start = Now();
        const bool ok = Sha256OfFile(archive, digest, error);
        const double ms = Now() - start;
        if (!ok) {
            std::printf("digest failed (0x%lX)\n", static_cast<unsigned long>(error));
            return 1;
        }
        if (hashBest < 0 || ms < hashBest) hashBest = ms;
    }
    std::printf("extract_ms=%.1f files=%zu bytes=%llu sha_ms=%.1f digest=%s\n", extractBest, files,
                static_cast<unsigned long long>(bytes), hashBest, digest.c_str());
    return 0;
}
