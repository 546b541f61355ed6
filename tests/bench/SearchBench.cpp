// Benchmark of the WinRE search's folder walk (tests/bench/search.sh): a
// bare FindFirstFileExW walk of a tree against the search itself (details
// off, the alternate names on, no depth limit, no window), alternated five
// times. Prints both medians, the folder counts (which must agree) and the
// ratio. Not a test.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/HostInfo.h"
#include "winre/WinRESearch.h"

using namespace qf;

namespace {

long long bareFolders = 0;

void BareWalk(const std::wstring& folder) {
    ++bareFolders;
    WIN32_FIND_DATAW data;
    std::wstring prefix = folder + (folder.back() == L'\\' ? L"" : L"\\");
    HANDLE find = ::FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> folders;
    do {
        std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            name != L"." && name != L"..")
            folders.push_back(prefix + name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const std::wstring& f : folders) BareWalk(f);
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: SearchBench.exe ROOT [RUNS]\n");
        return 2;
    }
    ProbeHost();
    const std::wstring root = argv[1];
    const int runs = argc > 2 ? _wtoi(argv[2]) : 5;
    SearchOptions options;
    options.limitDepth = false;
    options.loadDetails = false;
    options.alternates = true;
    WorkerState state;  // no window: nothing is posted
    LARGE_INTEGER frequency, a, b;
    ::QueryPerformanceFrequency(&frequency);
    std::vector<double> bare, search;
    long long searchFolders = 0;
    for (int i = 0; i < runs; ++i) {
        bareFolders = 0;
        ::QueryPerformanceCounter(&a);
        BareWalk(root);
        ::QueryPerformanceCounter(&b);
        bare.push_back(Ms(a, b, frequency));
        WinRESearchCounters().Reset();
        ::QueryPerformanceCounter(&a);
        SearchRoot(state, root, options);
        ::QueryPerformanceCounter(&b);
        search.push_back(Ms(a, b, frequency));
        searchFolders = WinRESearchCounters().folders.load();
    }
    std::printf("bare_ms=%.1f search_ms=%.1f bare_folders=%lld search_folders=%lld\n", Median(bare), Median(search),
                bareFolders, searchFolders);
    return bareFolders == searchFolders ? 0 : 1;
}
