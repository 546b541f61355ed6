// What the media stand-ins (Pressel, varnumw) share: the call record, their
// settings files and the bridge to Linux tools.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/HostText.h"

namespace simmedia {

// Appends "name<TAB>text" to C:\simhost\calls.log.
inline void RecordCall(const std::wstring& name, const std::wstring& text) {
    if (FILE* log = _wfopen(L"C:\\simhost\\calls.log", L"ab")) {
        const std::string line = simhost::Utf8(name + L"\t" + text + L"\r\n");
        std::fwrite(line.data(), 1, line.size(), log);
        std::fclose(log);
    }
}

inline void AppendLine(const std::wstring& path, const std::wstring& text) {
    if (FILE* f = _wfopen(path.c_str(), L"ab")) {
        const std::string line = simhost::Utf8(text + L"\r\n");
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

inline std::vector<std::wstring> Lines(const std::string& bytes) {
    std::vector<std::wstring> lines;
    std::wstring text = simhost::Wide(bytes);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// "set KEY VALUE" lines of C:\simhost\<tool>\config.txt; fallback when absent.
inline std::wstring Setting(const std::wstring& tool, const std::wstring& key, const std::wstring& fallback) {
    const std::string bytes = simhost::ReadAllBytes(L"C:\\simhost\\" + tool + L"\\config.txt");
    for (const std::wstring& line : Lines(bytes)) {
        const std::wstring head = L"set " + key + L" ";
        if (line.rfind(head, 0) == 0) return line.substr(head.size());
    }
    return fallback;
}

// Windows command-line quoting, which Wine undoes for the Linux argv.
inline std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

inline std::wstring UnixPath(const std::wstring& windowsPath) {
    using UnixNameFn = char*(CDECL*)(const wchar_t*);
    static UnixNameFn convert = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* name = convert(windowsPath.c_str());
    if (!name) return {};
    std::wstring result = simhost::Wide(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

// Runs a Linux program through the host's bridge (C:\simhost\dism\bridge.sh:
// a Linux child gives Wine no process handle, so the output and then the
// exit code come back through files in a job folder). Arguments are Linux
// paths or plain words. -1 when it could not be started.
inline int RunLinux(const std::wstring& jobFolder, const std::vector<std::wstring>& args, std::string& output) {
    ::CreateDirectoryW(jobFolder.c_str(), nullptr);
    for (const wchar_t* name : {L"\\out", L"\\rc", L"\\rc.tmp"}) ::DeleteFileW((jobFolder + name).c_str());
    const std::wstring bridge = UnixPath(L"C:\\simhost\\dism\\bridge.sh");
    const std::wstring job = UnixPath(jobFolder);
    if (bridge.empty() || job.empty()) return -1;
    std::wstring commandLine = L"Z:\\bin\\sh " + Quote(bridge) + L" " + Quote(job);
    for (const std::wstring& a : args) commandLine += L" " + Quote(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return -1;
    if (pi.hThread) ::CloseHandle(pi.hThread);
    if (pi.hProcess) ::CloseHandle(pi.hProcess);
    const std::wstring rc = jobFolder + L"\\rc";
    for (DWORD waited = 0; ::GetFileAttributesW(rc.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
        if (waited > 120000) return -1;
        ::Sleep(10);
    }
    output = simhost::ReadAllBytes(jobFolder + L"\\out");
    return atoi(simhost::ReadAllBytes(rc).c_str());
}

}  // namespace simmedia
