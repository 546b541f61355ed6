// Times CopyTree, FolderSize and DeleteTree on a generated tree against
// xcopy /e /i, dir /s and rd /s /q on the same tree in the same run, and
// prints the ratios. Each side is checked (file count, bytes), so that a
// wrong result cannot pass for a fast one.
//
//   treebench.exe WORKFOLDER [FILES]
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/FileTree.h"

#include "BenchClock.h"

using namespace qf;
using qfbench::Now;

namespace {

// Runs cmd.exe /c command with output to NUL; returns its time in ms.
double RunCmd(const std::wstring& command) {
    std::wstring line = L"cmd.exe /c " + command + L" >NUL";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return -1;
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    const double ms = Now() - start;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return ms;
}

size_t CountFiles(const std::wstring& folder) {
    size_t count = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        count += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(folder + L"\\" + name) : 1;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring work = argv[1];
    const int files = argc > 2 ? _wtoi(argv[2]) : 5000;
    const std::wstring source = work + L"\\src";
    ::CreateDirectoryW(work.c_str(), nullptr);
    ::CreateDirectoryW(source.c_str(), nullptr);
    uint64_t bytes = 0;
    for (int i = 0; i < files; ++i) {
        const std::wstring folder = source + L"\\d" + std::to_wstring(i / 100);
        if (i % 100 == 0) ::CreateDirectoryW(folder.c_str(), nullptr);
        const std::string content(100 + (i % 7) * 300, 'x');
        HANDLE f = ::CreateFileW((folder + L"\\f" + std::to_wstring(i) + L".txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        ::WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        ::CloseHandle(f);
        bytes += content.size();
    }

    double start = Now();
    const bool copied = CopyTree(source, work + L"\\copy");
    const double copyMs = Now() - start;
    const double xcopyMs = RunCmd(L"xcopy /e /i /q \"" + source + L"\" \"" + work + L"\\xcopy\"");
    start = Now();
    const uint64_t size = FolderSize(source);
    const double sizeMs = Now() - start;
    const double dirMs = RunCmd(L"dir /s \"" + source + L"\"");
    const size_t copiedFiles = CountFiles(work + L"\\copy"), xcopiedFiles = CountFiles(work + L"\\xcopy");
    start = Now();
    const bool deleted = DeleteTree(work + L"\\copy");
    const double deleteMs = Now() - start;
    const double rdMs = RunCmd(L"rd /s /q \"" + work + L"\\xcopy\"");
    const bool checks = copied && deleted && copiedFiles == static_cast<size_t>(files) &&
                        xcopiedFiles == static_cast<size_t>(files) && size == bytes;

    wprintf(L"tree: %d files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
    wprintf(L"CopyTree   %9.1f ms   xcopy /e /i %9.1f ms   ratio %.2f\n", copyMs, xcopyMs, copyMs / xcopyMs);
    wprintf(L"FolderSize %9.1f ms   dir /s      %9.1f ms   ratio %.2f\n", sizeMs, dirMs, sizeMs / dirMs);
    wprintf(L"DeleteTree %9.1f ms   rd /s /q    %9.1f ms   ratio %.2f\n", deleteMs, rdMs, deleteMs / rdMs);
    wprintf(L"checks: %ls\n", checks ? L"ok" : L"FAILED");
    DeleteTree(work);
    return checks ? 0 : 1;
}
