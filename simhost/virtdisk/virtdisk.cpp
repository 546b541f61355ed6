// The simulated host's virtual disk library: ISO files attached as the
// optical drive V:, whose folder (C:\simhost\virtdisk\media) receives the
// ISO's files, extracted by xorriso on the Linux side. Wine's own library
// aborts the process in AttachVirtualDisk.
//
// Host files (all under C:\simhost\virtdisk):
//   media\       the drive V: (a Wine "cdrom" drive made with the host)
//   state.txt    the attached ISO's path; empty when nothing is attached
//   config.txt   written by tests, one rule a line:
//                  fail <open|attach|path|detach> <n|*> [err=<code>]
//                  set physical-path device   the path is "\\.\CDROM1", as Windows
//                                             gives it (Wine cannot resolve it)
//   counts.txt   calls so far per operation (the n of a fail rule)
// Every call is appended to C:\simhost\calls.log ("virtdisk", a tab, the
// call with its flags in hex).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/LinuxBridge.h"

namespace {

constexpr wchar_t kFolder[] = L"C:\\simhost\\virtdisk";
constexpr ULONG kTypeIso = 1;
constexpr GUID kVendorMicrosoft = {0xEC984AEC, 0xA0F9, 0x47E9, {0x90, 0x1F, 0x71, 0x41, 0x5A, 0x66, 0x34, 0x5B}};
constexpr DWORD kAccessAttachRo = 0x00010000;
constexpr DWORD kAttachReadOnly = 0x00000001;


std::mutex g_lock;
std::map<HANDLE, std::wstring> g_opened;  // handle -> ISO path

std::wstring Path(const wchar_t* name) { return std::wstring(kFolder) + L"\\" + name; }

std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    std::string bytes = simhost::ReadAllBytes(path);
    std::wstring text = simhost::Wide(bytes);
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void WriteText(const std::wstring& path, const std::wstring& text) {
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        std::string bytes = simhost::Utf8(text);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void RecordCall(const std::wstring& call) {
    std::string line = "virtdisk\t" + simhost::Utf8(call) + "\r\n";
    if (FILE* f = _wfopen(L"C:\\simhost\\calls.log", L"ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    std::wistringstream in(line);
    std::wstring w;
    while (in >> w) words.push_back(w);
    return words;
}

// Counts this call of operation; the error code of the rule that makes it fail.
std::optional<DWORD> TakeFault(const std::wstring& operation, DWORD defaultError) {
    std::map<std::wstring, int> counts;
    for (const std::wstring& line : ReadLines(Path(L"counts.txt"))) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() == 2) counts[w[0]] = _wtoi(w[1].c_str());
    }
    int n = ++counts[operation];
    std::wstring out;
    for (const auto& [name, count] : counts) out += name + L" " + std::to_wstring(count) + L"\r\n";
    WriteText(Path(L"counts.txt"), out);
    for (const std::wstring& line : ReadLines(Path(L"config.txt"))) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() < 3 || w[0] != L"fail" || w[1] != operation) continue;
        if (w[2] != L"*" && _wtoi(w[2].c_str()) != n) continue;
        DWORD code = defaultError;
        for (size_t i = 3; i < w.size(); ++i)
            if (w[i].rfind(L"err=", 0) == 0) code = static_cast<DWORD>(wcstoul(w[i].c_str() + 4, nullptr, 0));
        return code;
    }
    return std::nullopt;
}

bool SettingIs(const std::wstring& key, const std::wstring& value) {
    for (const std::wstring& line : ReadLines(Path(L"config.txt"))) {
        std::vector<std::wstring> w = Words(line);
        if (w.size() >= 3 && w[0] == L"set" && w[1] == key && w[2] == value) return true;
    }
    return false;
}

std::wstring Hex(DWORD value) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%X", value);
    return text;
}

bool EmptyMedia();

bool ProcessAlive(DWORD pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return false;
    bool alive = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return alive;
}

// The handle of this process's attach and the file it names.
HANDLE g_attachHandle = nullptr;
BY_HANDLE_FILE_INFORMATION g_attachFile{};

bool SameFile(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& file) {
    BY_HANDLE_FILE_INFORMATION now{};
    return ::GetFileInformationByHandle(handle, &now) && now.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
           now.nFileIndexHigh == file.nFileIndexHigh && now.nFileIndexLow == file.nFileIndexLow;
}

// Removes the medium's files from the Windows side (read-only ones too).
void DeleteBelow(const std::wstring& folder) {
    WIN32_FIND_DATAW d;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!wcscmp(d.cFileName, L".") || !wcscmp(d.cFileName, L"..")) continue;
        const std::wstring path = folder + L"\\" + d.cFileName;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteBelow(path);
            ::RemoveDirectoryW(path.c_str());
        } else {
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(h, &d));
    ::FindClose(h);
}

void DropMedium() {
    DeleteBelow(Path(L"media"));
    WriteText(Path(L"state.txt"), L"");
    g_attachHandle = nullptr;
}

// The attached ISO. An attach without a permanent lifetime ends when its
// handle is closed or its process ends, as on Windows; such a medium goes here.
std::wstring AttachedIso() {
    std::vector<std::wstring> lines = ReadLines(Path(L"state.txt"));
    if (lines.empty() || lines.front().empty()) return {};
    DWORD owner = lines.size() > 1 ? static_cast<DWORD>(wcstoul(lines[1].c_str(), nullptr, 10)) : 0;
    const bool ours = owner == ::GetCurrentProcessId();
    if ((ours && (g_attachHandle == nullptr || !SameFile(g_attachHandle, g_attachFile))) ||
        (!ours && owner != 0 && !ProcessAlive(owner))) {
        DropMedium();
        return {};
    }
    return lines.front();
}

// Runs a shell command on the Linux side with the given arguments ($1...).
simhost::LinuxRun Shell(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", script, "sh"};
    all.insert(all.end(), args.begin(), args.end());
    return simhost::RunLinux(Path(L"jobs"), Path(L"bridge.sh"), "/bin/sh", all, {}, {}, 10 * 60 * 1000);
}

// The medium goes: its files writable again, then all of them removed.
bool EmptyMedia() {
    const std::string media = simhost::UnixPathOf(Path(L"media"));
    if (media.empty()) return false;
    simhost::LinuxRun run = Shell("chmod -R u+w \"$1\" && find \"$1\" -mindepth 1 -delete", {media});
    return run.started && run.exitCode == 0;
}

// An ISO 9660 file has "CD001" after the first byte of sector 16 (xorriso
// takes any other file for an empty medium).
bool HasVolumeDescriptor(HANDLE file) {
    char id[5] = {};
    OVERLAPPED at{};
    at.Offset = 16 * 2048 + 1;
    DWORD read = 0;
    return ::ReadFile(file, id, sizeof id, &read, &at) && read == sizeof id && std::memcmp(id, "CD001", 5) == 0;
}

// The call's result, also left as the thread's last error.
DWORD Failed(DWORD code) {
    ::SetLastError(code);
    return code;
}

}  // namespace

// This library defines the functions that the system header declares as imports.
#pragma GCC diagnostic ignored "-Wattributes"

extern "C" {

__declspec(dllexport) DWORD WINAPI OpenVirtualDisk(PVIRTUAL_STORAGE_TYPE type, PCWSTR path,
                                                    VIRTUAL_DISK_ACCESS_MASK access, OPEN_VIRTUAL_DISK_FLAG flags,
                                                    POPEN_VIRTUAL_DISK_PARAMETERS parameters, PHANDLE handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    RecordCall(L"OpenVirtualDisk " + std::wstring(path ? path : L"") + L" type=" +
               (type ? std::to_wstring(type->DeviceId) : L"-") + L" access=" + Hex(access) + L" flags=" + Hex(flags) +
               L" parameters=" + (parameters ? L"given" : L"none"));
    if (type == nullptr || path == nullptr || handle == nullptr) return Failed(ERROR_INVALID_PARAMETER);
    if (type->DeviceId != kTypeIso || !IsEqualGUID(type->VendorId, kVendorMicrosoft)) return Failed(ERROR_INVALID_PARAMETER);
    if (!(access & kAccessAttachRo)) return Failed(ERROR_INVALID_PARAMETER);
    if (std::optional<DWORD> fault = TakeFault(L"open", ERROR_FILE_NOT_FOUND)) return Failed(*fault);
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed(::GetLastError());
    g_opened[file] = path;
    *handle = file;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI AttachVirtualDisk(HANDLE disk, PSECURITY_DESCRIPTOR, ATTACH_VIRTUAL_DISK_FLAG flags,
                                                      ULONG providerFlags, PATTACH_VIRTUAL_DISK_PARAMETERS parameters,
                                                      LPOVERLAPPED) {
    std::lock_guard<std::mutex> hold(g_lock);
    RecordCall(L"AttachVirtualDisk flags=" + Hex(flags) + L" provider=" + Hex(providerFlags) +
               L" parameters=" + (parameters ? L"given" : L"none"));
    auto opened = g_opened.find(disk);
    if (opened == g_opened.end()) return Failed(ERROR_INVALID_HANDLE);
    if (!(flags & kAttachReadOnly)) return Failed(ERROR_INVALID_PARAMETER);
    if (std::optional<DWORD> fault = TakeFault(L"attach", ERROR_FILE_CORRUPT)) return Failed(*fault);
    if (!AttachedIso().empty()) return Failed(ERROR_BUSY);
    if (!HasVolumeDescriptor(disk)) return Failed(ERROR_FILE_CORRUPT);
    const std::string iso = simhost::UnixPathOf(opened->second);
    const std::string media = simhost::UnixPathOf(Path(L"media"));
    if (iso.empty() || media.empty()) return Failed(ERROR_PATH_NOT_FOUND);
    simhost::LinuxRun run = Shell(
        "xorriso -osirrox on -indev \"$1\" -extract / \"$2\" && find \"$2\" -mindepth 1 -exec chmod a-w {} +",
        {iso, media});
    if (!run.started || run.exitCode != 0) {
        EmptyMedia();
        return Failed(ERROR_FILE_CORRUPT);
    }
    WriteText(Path(L"state.txt"), opened->second + L"\r\n" + std::to_wstring(::GetCurrentProcessId()) + L"\r\n");
    g_attachHandle = disk;
    ::GetFileInformationByHandle(disk, &g_attachFile);
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI GetVirtualDiskPhysicalPath(HANDLE disk, PULONG sizeInBytes, PWSTR path) {
    std::lock_guard<std::mutex> hold(g_lock);
    RecordCall(L"GetVirtualDiskPhysicalPath size=" + (sizeInBytes ? std::to_wstring(*sizeInBytes) : L"-"));
    if (g_opened.find(disk) == g_opened.end()) return Failed(ERROR_INVALID_HANDLE);
    if (sizeInBytes == nullptr) return Failed(ERROR_INVALID_PARAMETER);
    if (std::optional<DWORD> fault = TakeFault(L"path", ERROR_DEV_NOT_EXIST)) return Failed(*fault);
    if (AttachedIso().empty()) return Failed(ERROR_DEV_NOT_EXIST);
    // Windows names the device (\\.\CDROM1); Wine resolves only drive roots.
    const std::wstring name = SettingIs(L"physical-path", L"device") ? L"\\\\.\\CDROM1" : L"V:";
    const ULONG needed = static_cast<ULONG>((name.size() + 1) * sizeof(wchar_t));
    if (path == nullptr || *sizeInBytes < needed) {
        *sizeInBytes = needed;
        return Failed(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(path, name.c_str(), needed);
    *sizeInBytes = needed;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI DetachVirtualDisk(HANDLE disk, DETACH_VIRTUAL_DISK_FLAG flags, ULONG providerFlags) {
    std::lock_guard<std::mutex> hold(g_lock);
    RecordCall(L"DetachVirtualDisk flags=" + Hex(flags) + L" provider=" + Hex(providerFlags));
    if (g_opened.find(disk) == g_opened.end()) return Failed(ERROR_INVALID_HANDLE);
    if (std::optional<DWORD> fault = TakeFault(L"detach", ERROR_NOT_READY)) return Failed(*fault);
    if (AttachedIso().empty()) return Failed(ERROR_NOT_FOUND);
    if (!EmptyMedia()) return Failed(ERROR_BUSY);
    WriteText(Path(L"state.txt"), L"");
    g_attachHandle = nullptr;
    return ERROR_SUCCESS;
}

// The process ends: its attach ends with it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && g_attachHandle != nullptr) {
        std::vector<std::wstring> lines = ReadLines(Path(L"state.txt"));
        if (lines.size() > 1 && wcstoul(lines[1].c_str(), nullptr, 10) == ::GetCurrentProcessId()) DropMedium();
    }
    return TRUE;
}

}  // extern "C"
