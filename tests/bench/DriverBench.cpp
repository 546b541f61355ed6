// Times the installed-driver collection on a generated driver store whose
// installed INF is found only by the whole-store pass (its folder is not
// named after it), against a plain listing of every folder's *.inf with
// the same find calls in the same run, and prints the ratio. Both sides are
// checked (the one folder found, every folder listed).
//
//   driverbench.exe WORKFOLDER [FOLDERS]
#include <windows.h>

#include <cstdio>
#include <string>

#include "drivers/InstalledDrivers.h"

#include "BenchClock.h"

using namespace qf;
using qfbench::Now;

namespace {

void Write(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Inf(int version) {
    return "[Version]\r\nClass=Net\r\nClassGuid={4D36E972-E325-11CE-BFC1-08002BE10318}\r\nDriverVer=1/1/2020,1." +
           std::to_string(version) + "\r\n[Models]\r\n%D%=I,PCI\\VEN_" + std::to_string(1000 + version) + "\r\n";
}

// Every folder's INF files, listed as the collection lists them.
size_t ListEveryInf(const std::wstring& store) {
    size_t count = 0;
    WIN32_FIND_DATAW folder;
    HANDLE folders = ::FindFirstFileExW((store + L"\\*").c_str(), FindExInfoBasic, &folder,
                                        FindExSearchLimitToDirectories, nullptr, 0);
    if (folders == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || folder.cFileName[0] == L'.') continue;
        WIN32_FIND_DATAW inf;
        HANDLE infs = ::FindFirstFileW((store + L"\\" + folder.cFileName + L"\\*.inf").c_str(), &inf);
        if (infs == INVALID_HANDLE_VALUE) continue;
        do ++count;
        while (::FindNextFileW(infs, &inf));
        ::FindClose(infs);
    } while (::FindNextFileW(folders, &folder));
    ::FindClose(folders);
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: driverbench WORKFOLDER [FOLDERS]\n");
        return 2;
    }
    const std::wstring work = argv[1];
    const int count = argc > 2 ? _wtoi(argv[2]) : 5000;
    const std::wstring windows = work + L"\\Windows";
    const std::wstring store = windows + L"\\System32\\DriverStore\\FileRepository";
    for (const wchar_t* sub : {L"", L"\\Windows", L"\\Windows\\Inf", L"\\Windows\\System32",
                               L"\\Windows\\System32\\DriverStore", L"\\Windows\\System32\\DriverStore\\FileRepository"})
        ::CreateDirectoryW((work + sub).c_str(), nullptr);
    const int installed = count / 2;
    for (int i = 0; i < count; ++i) {
        wchar_t name[64];
        swprintf(name, 64, L"\\pkg%05d.inf_amd64_%016x", i, i * 2654435761u);
        ::CreateDirectoryW((store + name).c_str(), nullptr);
        Write(store + name + L"\\pkg.inf", Inf(i));
        Write(store + name + L"\\pkg.sys", "MZ");
    }
    Write(windows + L"\\Inf\\oem3.inf", Inf(installed));

    const std::wstring keyPath = L"Software\\QFWinPEBench\\Class" + std::to_wstring(::GetCurrentProcessId());
    HKEY root = nullptr, instance = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
    ::RegCreateKeyExW(root, L"{4d36e972-e325-11ce-bfc1-08002be10318}\\0000", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &instance, nullptr);
    const wchar_t inf[] = L"oem3.inf";
    ::RegSetValueExW(instance, L"InfPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(inf), sizeof inf);
    ::RegCloseKey(instance);

    std::vector<DriverClassRule> rules = BuiltInDriverClassRules();
    for (DriverClassRule& rule : rules) rule.collect = rule.className == L"Net";
    std::vector<std::wstring> folders;
    double start = Now();
    CollectInstalledDrivers(rules, root, windows, folders, [](const std::wstring&) {});
    const double collectMs = Now() - start;
    start = Now();
    const size_t listed = ListEveryInf(store);
    const double listMs = Now() - start;
    ::RegCloseKey(root);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath.c_str());

    const bool ok = folders.size() == 1 && listed == static_cast<size_t>(count);
    std::printf("store folders      %d\n", count);
    std::printf("collection         %.1f ms (%zu folder found)\n", collectMs, folders.size());
    std::printf("plain INF listing  %.1f ms (%zu INF files)\n", listMs, listed);
    std::printf("ratio              %.2f\n", listMs > 0 ? collectMs / listMs : 0.0);
    if (!ok) std::printf("WRONG RESULT\n");
    return ok ? 0 : 1;
}
