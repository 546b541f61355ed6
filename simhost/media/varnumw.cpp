// The host's varnumw.exe (and varnumw64.exe) of the Varnum Deployment Suite,
// as far as a boot file build uses it: run with a script path, it carries
// out the script's four commands in their real syntax
//   add virtdrv "FILE" MB LABEL /b /fat32 /bs="BOOTSECTOR"
//   open fs 0: "FILE"
//   copy file "FOLDER\*.*" 0: /s /y
//   close 0:
// and makes FILE exactly MB megabytes long, beginning with BOOTSECTOR's 512
// bytes (no real FAT32 is written). The files the copy takes go, one path
// below FOLDER a line, into C:\simhost\varnum\<FILE's name>.files. Each
// start and each command go to C:\simhost\calls.log; anything else in the
// script prints an error line and exits with 2. The host setting
// "set fail 1" (C:\simhost\varnum\config.txt) makes it exit with 1 before
// any file is made. It also records its plain starts as the other
// stand-ins do and takes their exit-code setting.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MediaHost.h"

#ifndef STANDIN_NAME
#error STANDIN_NAME must name the program
#endif
#define WIDEN2(x) L##x
#define WIDEN(x) WIDEN2(x)

namespace {

const wchar_t* kName = WIDEN(STANDIN_NAME);
constexpr ULONGLONG kMiB = 1024 * 1024;

// The words of a command, a double-quoted part kept as one word (quotes
// dropped, also inside a word such as /bs="...").
std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    std::wstring word;
    bool quoted = false, any = false;
    for (wchar_t c : line) {
        if (c == L'"') {
            quoted = !quoted;
            any = true;
        } else if ((c == L' ' || c == L'\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

int Error(const std::wstring& text) {
    std::fputs(simhost::Utf8(L"Error: " + text + L"\r\n").c_str(), stdout);
    std::fflush(stdout);
    return 2;
}

void ListFiles(const std::wstring& folder, const std::wstring& below, std::wstring& list) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring rel = below.empty() ? name : below + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + L"\\" + name, rel, list);
        else
            list += rel + L"\r\n";
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

std::wstring BaseName(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

int RunScript(const std::wstring& script) {
    const std::string bytes = simhost::ReadAllBytes(script);
    if (bytes.empty()) return Error(L"cannot read the script " + script);
    std::wstring drive, opened;
    for (const std::wstring& line : simmedia::Lines(bytes)) {
        const std::vector<std::wstring> w = Words(line);
        if (w.empty()) continue;
        simmedia::RecordCall(kName, line);
        if (w.size() == 8 && w[0] == L"add" && w[1] == L"virtdrv" && w[5] == L"/b" && w[6] == L"/fat32" &&
            w[7].rfind(L"/bs=", 0) == 0) {
            const ULONGLONG megabytes = wcstoull(w[3].c_str(), nullptr, 10);
            if (megabytes == 0) return Error(L"bad size " + w[3]);
            const std::string sector = simhost::ReadAllBytes(w[7].substr(4));
            if (sector.size() < 512) return Error(L"no boot sector in " + w[7].substr(4));
            HANDLE file = ::CreateFileW(w[2].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) return Error(L"cannot create " + w[2]);
            DWORD written = 0;
            ::WriteFile(file, sector.data(), 512, &written, nullptr);
            LARGE_INTEGER size;
            size.QuadPart = static_cast<LONGLONG>(megabytes * kMiB);
            ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
            ::SetEndOfFile(file);
            ::CloseHandle(file);
            drive = w[2];
        } else if (w.size() == 4 && w[0] == L"open" && w[1] == L"fs" && w[2] == L"0:") {
            if (_wcsicmp(w[3].c_str(), drive.c_str()) != 0) return Error(L"no virtual drive " + w[3]);
            opened = w[3];
        } else if (w.size() == 6 && w[0] == L"copy" && w[1] == L"file" && w[3] == L"0:" && w[4] == L"/s" &&
                   w[5] == L"/y") {
            if (opened.empty()) return Error(L"no file system open");
            const std::wstring tail = L"\\*.*";
            if (w[2].size() <= tail.size() || w[2].compare(w[2].size() - tail.size(), tail.size(), tail) != 0)
                return Error(L"bad source " + w[2]);
            std::wstring list;
            ListFiles(w[2].substr(0, w[2].size() - tail.size()), L"", list);
            std::wstring name = BaseName(opened);
            name = name.substr(0, name.find_last_of(L'.'));
            ::CreateDirectoryW(L"C:\\simhost\\varnum", nullptr);
            FILE* f = _wfopen((L"C:\\simhost\\varnum\\" + name + L".files").c_str(), L"wb");
            if (f) {
                const std::string text = simhost::Utf8(list);
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
            }
        } else if (w.size() == 2 && w[0] == L"close" && w[1] == L"0:") {
            opened.clear();
        } else {
            return Error(L"unknown command: " + line);
        }
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    simhost::TimingRecord timing(kName);
    simmedia::RecordCall(kName, ::GetCommandLineW());
    if (simmedia::Setting(L"varnum", L"fail", L"0") == L"1") return 1;
    if (argc >= 2) return RunScript(argv[1]);
    DWORD code = 0, size = sizeof code;
    ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\QFSimHost\\ExitCodes", kName, RRF_RT_REG_DWORD, nullptr, &code,
                   &size);
    return static_cast<int>(code);
}
