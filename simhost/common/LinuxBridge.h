// The one way the simulated host's programs reach Linux tools: a Windows
// program under Wine gets no process handle and no piped output from a
// Linux child, so the child runs through Z:\bin\sh and a bridge script that
// writes its output and then its exit code into a job folder, which this
// side polls. Used by the stand-in DISM (wimlib-imagex) and the stand-in
// virtual disk library (xorriso).
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "HostText.h"

namespace simhost {

struct LinuxRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
};

// Windows command-line quoting, which Wine undoes for the Linux argv.
inline std::wstring QuoteArgument(const std::wstring& arg) {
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
    out += L'"';
    return out;
}

// The Linux path of a Windows path (through the prefix's drive mapping).
inline std::string UnixPathOf(const std::wstring& windowsPath) {
    using UnixNameFn = char*(CDECL*)(const wchar_t*);
    static UnixNameFn convert = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* name = convert(windowsPath.c_str());
    if (!name) return {};
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

inline void RemoveLinuxJob(const std::wstring& job) {
    for (const wchar_t* name : {L"\\out", L"\\rc", L"\\rc.tmp", L"\\in"}) ::DeleteFileW((job + name).c_str());
    ::RemoveDirectoryW(job.c_str());
}

// Runs the Linux program with args (UTF-8, Linux paths already converted)
// through bridge (the Windows path of the bridge script), with a job folder
// below jobs; stdin from input when it is not empty; onOutput sees the
// output as it grows. Gives up after timeoutMs.
inline LinuxRun RunLinux(const std::wstring& jobs, const std::wstring& bridge, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input = {},
                         const std::function<void(const std::string&)>& onOutput = {},
                         DWORD timeoutMs = 30 * 60 * 1000) {
    LinuxRun run;
    static LONG sequence = 0;
    ::CreateDirectoryW(jobs.c_str(), nullptr);
    const std::wstring job = jobs + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(::InterlockedIncrement(&sequence));
    RemoveLinuxJob(job);
    if (!::CreateDirectoryW(job.c_str(), nullptr)) return run;
    if (!input.empty()) {
        if (FILE* f = _wfopen((job + L"\\in").c_str(), L"wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    }
    const std::string unixBridge = UnixPathOf(bridge);
    const std::string unixJob = UnixPathOf(job);
    if (unixBridge.empty() || unixJob.empty()) {
        RemoveLinuxJob(job);
        return run;
    }
    std::wstring commandLine = L"Z:\\bin\\sh " + QuoteArgument(Wide(unixBridge)) + L" " + QuoteArgument(Wide(unixJob)) +
                               L" " + QuoteArgument(Wide(program));
    for (const std::string& a : args) commandLine += L" " + QuoteArgument(Wide(a));

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &pi)) {
        RemoveLinuxJob(job);
        return run;
    }
    // A Linux child comes without handles; close whatever Wine gave.
    if (pi.hThread) ::CloseHandle(pi.hThread);
    if (pi.hProcess) ::CloseHandle(pi.hProcess);
    run.started = true;

    const std::wstring rcPath = job + L"\\rc";
    size_t seen = 0;
    DWORD waited = 0;
    constexpr DWORD kPollMs = 10;
    for (;;) {
        const bool done = ::GetFileAttributesW(rcPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (onOutput) {
            std::string output = ReadAllBytes(job + L"\\out");
            if (output.size() != seen) {
                seen = output.size();
                onOutput(output);
            }
        }
        if (done) break;
        if (waited >= timeoutMs) {
            RemoveLinuxJob(job);
            run.started = false;
            return run;
        }
        ::Sleep(kPollMs);
        waited += kPollMs;
    }
    run.output = ReadAllBytes(job + L"\\out");
    run.exitCode = std::atoi(ReadAllBytes(rcPath).c_str());
    RemoveLinuxJob(job);
    return run;
}

}  // namespace simhost
