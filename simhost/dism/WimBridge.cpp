// The one place where the stand-in reaches Linux: wimlib-imagex runs as a
// Linux program started through Z:\bin\sh and bridge.sh. A Windows program
// under Wine gets no process handle and no piped output from a Linux child,
// so bridge.sh writes the output and then the exit code into a job folder,
// and this side polls for the exit-code file.
#include <cstdio>

#include "../common/HostText.h"
#include "SimDism.h"

namespace simdism {
namespace {

using UnixNameFn = char*(CDECL*)(const wchar_t*);

constexpr DWORD kPollMs = 10;
constexpr DWORD kToolTimeoutMs = 30 * 60 * 1000;

// Windows command-line quoting, which Wine undoes for the Linux argv.
std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

void RemoveJob(const std::wstring& job) {
    for (const wchar_t* name : {L"\\out", L"\\rc", L"\\rc.tmp", L"\\in"}) ::DeleteFileW((job + name).c_str());
    ::RemoveDirectoryW(job.c_str());
}

}  // namespace

std::string UnixPath(const std::wstring& windowsPath) {
    static UnixNameFn convert = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* name = convert(windowsPath.c_str());
    if (!name) return {};
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

ToolRun RunWimTool(const std::vector<std::string>& args, const std::string& input,
                   const std::function<void(const std::string& outputSoFar)>& onOutput) {
    ToolRun run;
    static LONG sequence = 0;
    const std::wstring jobs = StateFolder() + L"\\jobs";
    ::CreateDirectoryW(jobs.c_str(), nullptr);
    const std::wstring job = jobs + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(::InterlockedIncrement(&sequence));
    RemoveJob(job);
    if (!::CreateDirectoryW(job.c_str(), nullptr)) return run;
    if (!input.empty()) {
        FILE* f = _wfopen((job + L"\\in").c_str(), L"wb");
        if (f) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    }
    const std::string bridge = UnixPath(StateFolder() + L"\\bridge.sh");
    const std::string unixJob = UnixPath(job);
    if (bridge.empty() || unixJob.empty()) {
        RemoveJob(job);
        return run;
    }
    std::wstring commandLine = L"Z:\\bin\\sh " + Quote(Utf8ToWide(bridge)) + L" " + Quote(Utf8ToWide(unixJob)) +
                               L" /usr/bin/wimlib-imagex";
    for (const std::string& a : args) commandLine += L" " + Quote(Utf8ToWide(a));

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &pi)) {
        RemoveJob(job);
        return run;
    }
    // A Linux child comes without handles; close whatever Wine gave.
    if (pi.hThread) ::CloseHandle(pi.hThread);
    if (pi.hProcess) ::CloseHandle(pi.hProcess);
    run.started = true;

    const std::wstring rcPath = job + L"\\rc";
    size_t seen = 0;
    DWORD waited = 0;
    for (;;) {
        const bool done = ::GetFileAttributesW(rcPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (onOutput) {
            std::string output = simhost::ReadAllBytes(job + L"\\out");
            if (output.size() != seen) {
                seen = output.size();
                onOutput(output);
            }
        }
        if (done) break;
        if (waited >= kToolTimeoutMs) {
            RemoveJob(job);
            run.started = false;
            return run;
        }
        ::Sleep(kPollMs);
        waited += kPollMs;
    }
    run.output = simhost::ReadAllBytes(job + L"\\out");
    run.exitCode = atoi(simhost::ReadAllBytes(rcPath).c_str());
    RemoveJob(job);
    return run;
}

}  // namespace simdism
