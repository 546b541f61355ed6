// The stand-in's files in C:\simhost\dism: configuration with fault rules,
// call counts, the mount table; and the shared call record.
#include <cstdio>
#include <cwctype>
#include <sstream>

#include "../common/HostText.h"
#include "SimDism.h"

namespace simdism {
namespace {

// Keeps the simulated DISM's state in small text files that are read again on each call, so
// nothing is cached in memory. ReadLines brings UTF-8 bytes in as wide lines, and the writers turn
// text back and either append to a file or replace it whole. TakeFault both reads and writes: it
// counts the operation first and then looks for a rule that fits the new count. The mount table is
// loaded and saved as a whole, with a process id in each row. Paths are brought to one form before
// they are compared.
void WriteFileBytes(const std::wstring& path, const std::string& bytes, bool append) {
    FILE* f = _wfopen(path.c_str(), append ? L"ab" : L"wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Splits at LF and drops CR, so both line endings read alike. Empty lines are kept and a last line
// without a newline still counts: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    std::wstring all = Utf8ToWide(simhost::ReadAllBytes(path));
    std::wstring line;
    for (wchar_t c : all) {
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != L'\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Splits at white space, so a configuration value cannot contain a space. A blank line gives an
// empty list, which is why callers check the size before they index.
std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    std::wistringstream in(line);
    std::wstring w;
    while (in >> w) words.push_back(w);
    return words;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return {};
    // The first call only measures and the second fills the buffer. The explicit length keeps a
    // terminator out of the count; a zero length would make the call fail, hence the early return
    // above.
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::wstring ErrorText(uint32_t code) {
    switch (code) {
        case kErrFileNotFound: return L"The system cannot find the file specified.";
        case kErrPathNotFound: return L"The system cannot find the path specified.";
        case kErrAccessDenied: return L"Access is denied.";
        case kErrBadFormat: return L"An attempt was made to load a program with an incorrect format.";
        case kErrNotSupported: return L"The request is not supported.";
        case kErrInvalidParameter: return L"The parameter is incorrect.";
        case kErrDirNotEmpty: return L"The directory is not empty.";
        case kErrElevation: return L"Elevated permissions are required to run DISM.";
        case kErrAlreadyMounted: return L"The specified image is already mounted.";
        case kErrNotMounted: return L"The specified directory is not a mount point of an image.";
        case kErrWimTool: return L"The WIM file could not be processed.";
        default: return L"The operation failed.";
    }
}

// Small codes print in decimal and larger ones in hexadecimal: 87 gives "Error: 87", 0x80070005
// gives "Error: 0x80070005".
std::wstring ErrorLine(uint32_t code) {
    wchar_t text[40];
    if (code < 0x10000) swprintf(text, 40, L"Error: %u", code);
    else swprintf(text, 40, L"Error: 0x%08x", code);
    return text;
}

// Creates the parent first, because CreateDirectoryW makes one level at a time. If a folder exists
// the call fails and the result is ignored. The path comes back without a closing backslash, so
// callers add their own.
std::wstring StateFolder() {
    ::CreateDirectoryW(L"C:\\simhost", nullptr);
    ::CreateDirectoryW(L"C:\\simhost\\dism", nullptr);
    return L"C:\\simhost\\dism";
}

void RecordCall(const std::wstring& who, const std::wstring& call) {
    // Called for its side effect: the log lies in the parent folder, which this creates too.
    StateFolder();
    WriteFileBytes(L"C:\\simhost\\calls.log", WideToUtf8(who + L"\t" + call + L"\r\n"), true);
}

// Returns the first rule that fits this call. With "mount=2" stored, the next "mount" call is
// number 3, and "fail mount 3 exit=5 after=1.5" yields Exit with code 5 and after 1.5.
std::optional<Fault> TakeFault(const std::wstring& operation) {
    const std::wstring op = Lower(operation);
    const std::wstring countsPath = StateFolder() + L"\\counts.txt";
    std::vector<std::wstring> counts = ReadLines(countsPath);
    long n = 1;
    bool found = false;
    for (std::wstring& line : counts) {
        size_t eq = line.find(L'=');
        if (eq != std::wstring::npos && line.substr(0, eq) == op) {
            n = wcstol(line.c_str() + eq + 1, nullptr, 10) + 1;
            line = op + L"=" + std::to_wstring(n);
            found = true;
        }
    }
    if (!found) counts.push_back(op + L"=1");
    std::string out;
    for (const std::wstring& line : counts) out += WideToUtf8(line) + "\n";
    // Stored before the rules are read, so a call that gets a fault is counted as well and the
    // next one moves on to the next number.
    WriteFileBytes(countsPath, out, false);

    for (const std::wstring& line : ReadLines(StateFolder() + L"\\config.txt")) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() < 4 || Lower(w[0]) != L"fail" || Lower(w[1]) != op) continue;
        // A star fits every call; a number fits that one call alone, not the later ones.
        if (w[2] != L"*" && wcstol(w[2].c_str(), nullptr, 10) != n) continue;
        Fault fault;
        const std::wstring action = w[3];
        if (Lower(action) == L"garble") {
            fault.kind = Fault::Garble;
        } else if (Lower(action).rfind(L"exit=", 0) == 0) {
            fault.kind = Fault::Exit;
            // Skips the five characters of "exit=". Base 0 accepts decimal and 0x forms.
            fault.code = static_cast<uint32_t>(wcstoul(action.c_str() + 5, nullptr, 0));
        } else if (Lower(action).rfind(L"partial=", 0) == 0) {
            fault.kind = Fault::Partial;
            fault.code = static_cast<uint32_t>(wcstoul(action.c_str() + 8, nullptr, 0));
        } else {
            // An unknown action drops only this rule; a later line can still match.
            continue;
        }
        for (size_t i = 4; i < w.size(); ++i)
            if (Lower(w[i]).rfind(L"after=", 0) == 0) fault.after = wcstod(w[i].c_str() + 6, nullptr);
        return fault;
    }
    return std::nullopt;
}

// The first matching line wins, while SettingValues collects them all. A value that is not a
// number gives 0, not the fallback.
int Setting(const std::wstring& key, int fallback) {
    for (const std::wstring& line : ReadLines(StateFolder() + L"\\config.txt")) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() >= 3 && Lower(w[0]) == L"set" && Lower(w[1]) == Lower(key)) {
            return static_cast<int>(wcstol(w[2].c_str(), nullptr, 0));
        }
    }
    return fallback;
}

std::vector<std::wstring> SettingValues(const std::wstring& key) {
    std::vector<std::wstring> values;
    for (const std::wstring& line : ReadLines(StateFolder() + L"\\config.txt")) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() >= 3 && Lower(w[0]) == L"set" && Lower(w[1]) == Lower(key)) values.push_back(w[2]);
    }
    return values;
}

std::vector<Mount> LoadMounts() {
    std::vector<Mount> mounts;
    for (const std::wstring& line : ReadLines(StateFolder() + L"\\mounts.txt")) {
        std::vector<std::wstring> f;
        size_t start = 0, bar;
        while ((bar = line.find(L'|', start)) != std::wstring::npos) {
            f.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        // The text after the last bar is a field even when empty, so "a|b|1|rw|" has five fields
        // and an empty version.
        f.push_back(line.substr(start));
        if (f.size() != 5 && f.size() != 6) continue;
        // A row of five fields has no process id and gets 0, which EndMountHolder ignores.
        const DWORD pid = f.size() == 6 ? static_cast<DWORD>(wcstoul(f[5].c_str(), nullptr, 10)) : 0;
        mounts.push_back(
            Mount{f[0], f[1], static_cast<int>(wcstol(f[2].c_str(), nullptr, 10)), f[3] == L"rw", f[4], pid});
    }
    return mounts;
}

// Replaces the whole table, so a mount missing from the list is lost. The field order must match
// LoadMounts.
void SaveMounts(const std::vector<Mount>& mounts) {
    std::string out;
    for (const Mount& m : mounts) {
        out += WideToUtf8(m.folder + L"|" + m.wimFile + L"|" + std::to_wstring(m.index) + L"|" +
                          (m.readWrite ? L"rw" : L"ro") + L"|" + m.imageVersion + L"|" +
                          std::to_wstring(m.holderPid)) + "\n";
    }
    WriteFileBytes(StateFolder() + L"\\mounts.txt", out, false);
}

DWORD StartMountHolder(const std::wstring& wim, const std::wstring& folder) {
    // The quotes keep paths with spaces as single arguments. The string is not const because
    // CreateProcessW may write to the buffer.
    std::wstring commandLine = L"\"" + StateFolder() + L"\\mounthold.exe\" \"" + wim + L"\" \"" + folder + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // No inherited handles: a holder must not keep a caller's pipe open.
    BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                    DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &si, &pi);
    if (!started && ::GetLastError() == ERROR_ACCESS_DENIED) {
        // A job that allows no breakaway refuses the flag.
        started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                   nullptr, &si, &pi);
    }
    // Closing the handles below does not end the process; from then on it is known by its id
    // alone.
    if (!started) return 0;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

// Termination is asynchronous, so this waits up to five seconds for the process to be gone.
void EndMountHolder(DWORD pid) {
    if (pid == 0) return;
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr) return;
    ::TerminateProcess(process, 0);
    ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
}

// Turns a volume GUID path into one under the volume's first mount point, such as "C:\dir"; other
// paths come back unchanged.
std::wstring DrivePath(const std::wstring& path) {
    const std::wstring prefix = L"\\\\?\\Volume{";
    if (path.size() < prefix.size() || _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) != 0) return path;
    size_t close = path.find(L"}\\");
    if (close == std::wstring::npos) return path;
    wchar_t names[1024] = {};
    DWORD needed = 0;
    // The call needs the closing backslash, so two characters from the brace on are included. A
    // volume without a mount point gives an empty list, and the path stays as given.
    if (!::GetVolumePathNamesForVolumeNameW(path.substr(0, close + 2).c_str(), names, 1024, &needed) || !names[0])
        return path;
    return std::wstring(names) + path.substr(close + 2);
}

std::wstring NormalPath(const std::wstring& given) {
    const std::wstring path = DrivePath(given);
    wchar_t full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    // When the buffer is too small, the result is the size needed, not a length, so the path is
    // then used unexpanded. The loop below stops at three characters to keep the backslash of
    // "C:\".
    std::wstring result = n > 0 && n < MAX_PATH * 2 ? std::wstring(full, n) : path;
    while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/')) result.pop_back();
    return result;
}

// Compares text without regard to case; junctions and short names are not resolved.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(NormalPath(a).c_str(), NormalPath(b).c_str()) == 0;
}

}  // namespace simdism
