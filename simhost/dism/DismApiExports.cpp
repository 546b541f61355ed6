// dismapi.dll of the simulated host: the twelve entry points the builder
// binds, on the same implementation as dism.exe. Built a second time with
// SIMDISM_PARTIAL, lacking DismDelete, to play a library that cannot be
// linked.
#include <windows.h>
#include <dismapi.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../common/HostText.h"
#include "SimDism.h"

using namespace simdism;

// Exported under their plain names (the 32-bit build links with --kill-at).
#define SIMDISM_EXPORT __declspec(dllexport)

namespace {

std::mutex g_lock;
bool g_initialized = false;
std::map<UINT, std::wstring> g_sessions;  // session -> mounted folder
UINT g_nextSession = 1;
std::set<void*> g_allocations;

HRESULT AsHresult(uint32_t code) {
    if (code == kOk) return S_OK;
    if (code & 0x80000000u) return static_cast<HRESULT>(code);
    return HRESULT_FROM_WIN32(code);
}

HRESULT NotInitialized() { return static_cast<HRESULT>(DISMAPI_E_DISMAPI_NOT_INITIALIZED); }

// The fault rule of this call, as an HRESULT (S_OK: no rule).
HRESULT FaultFor(const wchar_t* operation) {
    std::optional<Fault> fault = TakeFault(operation);
    if (fault && fault->kind == Fault::Exit) return AsHresult(fault->code);
    return S_OK;
}

// Progress through the caller's callback, in percent of 100, forward only.
Reporter CallbackReporter(DISM_PROGRESS_CALLBACK progress, void* userData) {
    Reporter r;
    if (!progress) return r;
    auto last = std::make_shared<int>(-1);
    r.progress = [progress, userData, last](double percent) {
        int p = static_cast<int>(percent);
        if (p <= *last) return;
        *last = p;
        progress(static_cast<UINT>(p), 100, userData);
    };
    return r;
}

std::wstring Text(PCWSTR s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }

// A session keeps the image's SYSTEM and SOFTWARE hives loaded below
// HKEY_LOCAL_MACHINE, named by a GUID and the mounted folder with forward
// slashes, as the system's DISM does; DEFAULT it leaves alone. `set
// session-hives 0` in config.txt loads none (and enables no privilege).
const wchar_t kSessionHiveGuid[] = L"{bf1a281b-ad7b-4476-ac95-f47682990ce7}";
const wchar_t* const kSessionHives[] = {L"SYSTEM", L"SOFTWARE"};
std::map<UINT, std::vector<std::pair<std::wstring, std::wstring>>> g_sessionHives;  // session -> (name, file)

void EnablePrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    ::CloseHandle(token);
}

std::vector<std::pair<std::wstring, std::wstring>> LoadSessionHives(std::wstring folder) {
    std::vector<std::pair<std::wstring, std::wstring>> loaded;
    if (Setting(L"session-hives", 1) == 0) return loaded;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    EnablePrivilege(L"SeRestorePrivilege");
    EnablePrivilege(L"SeBackupPrivilege");
    std::wstring prefix = kSessionHiveGuid;
    for (wchar_t c : folder) prefix += c == L'\\' ? L'/' : c;
    for (const wchar_t* hive : kSessionHives) {
        const std::wstring name = prefix + L"/Windows/system32/config/" + hive;
        const std::wstring file = folder + L"\\Windows\\System32\\config\\" + hive;
        if (::RegLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str(), file.c_str()) == ERROR_SUCCESS)
            loaded.emplace_back(name, file);
        else
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, name.c_str());  // NB: Wine leaves an empty key of a failed load
    }
    return loaded;
}

// NB: Wine's RegUnLoadKeyW drops what was written to a loaded hive, which
// Windows keeps in the file: each hive is saved over its file first.
void SaveSessionHive(const std::pair<std::wstring, std::wstring>& hive) {
    HKEY root = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, hive.first.c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS) return;
    const std::wstring saved = hive.second + L".simsave";
    ::DeleteFileW(saved.c_str());
    const bool ok = ::RegSaveKeyW(root, saved.c_str(), nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(root);
    if (!ok || !::MoveFileExW(saved.c_str(), hive.second.c_str(), MOVEFILE_REPLACE_EXISTING))
        ::DeleteFileW(saved.c_str());
}

// Saves and unloads a session's hives; one still held open by the caller
// stays loaded for a later try.
void UnloadSessionHives(UINT session) {
    auto it = g_sessionHives.find(session);
    if (it == g_sessionHives.end()) return;
    std::vector<std::pair<std::wstring, std::wstring>> kept;
    for (const auto& hive : it->second) {
        SaveSessionHive(hive);
        if (::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, hive.first.c_str()) != ERROR_SUCCESS) kept.push_back(hive);
    }
    if (kept.empty())
        g_sessionHives.erase(it);
    else
        it->second = kept;
}

}  // namespace

extern "C" {

SIMDISM_EXPORT HRESULT WINAPI DismInitialize(DismLogLevel logLevel, PCWSTR logFilePath, PCWSTR scratchDirectory) {
    simhost::TimingRecord timing(L"dismapi.DismInitialize");
    RecordCall(L"dismapi", L"DismInitialize\t" + std::to_wstring(logLevel) + L"\t" + Text(logFilePath) + L"\t" +
                               Text(scratchDirectory));
    std::lock_guard<std::mutex> hold(g_lock);
    if (HRESULT hr = FaultFor(L"initialize"); FAILED(hr)) return hr;
    if (g_initialized) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    g_initialized = true;
    return S_OK;
}

SIMDISM_EXPORT HRESULT WINAPI DismShutdown() {
    simhost::TimingRecord timing(L"dismapi.DismShutdown");
    RecordCall(L"dismapi", L"DismShutdown");
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"shutdown"); FAILED(hr)) return hr;
    if (!g_sessions.empty()) return static_cast<HRESULT>(DISMAPI_E_OPEN_SESSION_HANDLES);
    std::vector<UINT> left;
    for (const auto& entry : g_sessionHives) left.push_back(entry.first);
    for (UINT session : left) UnloadSessionHives(session);
    g_initialized = false;
    g_sessions.clear();
    return S_OK;
}

SIMDISM_EXPORT HRESULT WINAPI DismMountImage(PCWSTR imageFilePath, PCWSTR mountPath, UINT imageIndex, PCWSTR imageName,
                              DismImageIdentifier identifier, DWORD flags, HANDLE, DISM_PROGRESS_CALLBACK progress,
                              PVOID userData) {
    simhost::TimingRecord timing(L"dismapi.DismMountImage");
    RecordCall(L"dismapi", L"DismMountImage\t" + Text(imageFilePath) + L"\t" + Text(mountPath) + L"\t" +
                               std::to_wstring(imageIndex) + L"\t" + Text(imageName) + L"\t" +
                               std::to_wstring(identifier) + L"\t" + std::to_wstring(flags));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"mount-wim"); FAILED(hr)) return hr;
    if (!imageFilePath || !mountPath || identifier != DismImageIndex) return E_INVALIDARG;
    Reporter report = CallbackReporter(progress, userData);
    PacedProgress(report);
    return AsHresult(MountImage(imageFilePath, static_cast<int>(imageIndex), mountPath,
                                (flags & DISM_MOUNT_READONLY) != 0, report).code);
}

SIMDISM_EXPORT HRESULT WINAPI DismOpenSession(PCWSTR imagePath, PCWSTR windowsDirectory, PCWSTR systemDrive, ::DismSession* session) {
    simhost::TimingRecord timing(L"dismapi.DismOpenSession");
    RecordCall(L"dismapi", L"DismOpenSession\t" + Text(imagePath) + L"\t" + Text(windowsDirectory) + L"\t" +
                               Text(systemDrive));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"open-session"); FAILED(hr)) return hr;
    if (!imagePath || !session) return E_INVALIDARG;
    Mount m;
    Result r = FindMountedImage(imagePath, m, false);
    if (r.code != kOk) return AsHresult(r.code);
    std::lock_guard<std::mutex> hold(g_lock);
    *session = g_nextSession++;
    g_sessions[*session] = m.folder;
    std::vector<std::pair<std::wstring, std::wstring>> hives = LoadSessionHives(imagePath);
    if (!hives.empty()) g_sessionHives[*session] = hives;
    return S_OK;
}

SIMDISM_EXPORT HRESULT WINAPI DismCloseSession(::DismSession session) {
    simhost::TimingRecord timing(L"dismapi.DismCloseSession");
    RecordCall(L"dismapi", L"DismCloseSession\t" + std::to_wstring(session));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"close-session"); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> hold(g_lock);
    UnloadSessionHives(session);
    return g_sessions.erase(session) ? S_OK : E_INVALIDARG;
}

SIMDISM_EXPORT HRESULT WINAPI DismCommitImage(::DismSession session, DWORD flags, HANDLE, DISM_PROGRESS_CALLBACK progress,
                               PVOID userData) {
    simhost::TimingRecord timing(L"dismapi.DismCommitImage");
    RecordCall(L"dismapi", L"DismCommitImage\t" + std::to_wstring(session) + L"\t" + std::to_wstring(flags));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"commit-wim"); FAILED(hr)) return hr;
    auto it = g_sessions.find(session);
    if (it == g_sessions.end()) return E_INVALIDARG;
    // What was written to the session's hives goes into the image first.
    if (auto hives = g_sessionHives.find(session); hives != g_sessionHives.end())
        for (const auto& hive : hives->second) SaveSessionHive(hive);
    Reporter report = CallbackReporter(progress, userData);
    PacedProgress(report);
    return AsHresult(CommitImage(it->second, report).code);
}

SIMDISM_EXPORT HRESULT WINAPI DismUnmountImage(PCWSTR mountPath, DWORD flags, HANDLE, DISM_PROGRESS_CALLBACK progress, PVOID userData) {
    simhost::TimingRecord timing(L"dismapi.DismUnmountImage");
    RecordCall(L"dismapi", L"DismUnmountImage\t" + Text(mountPath) + L"\t" + std::to_wstring(flags));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"unmount-wim"); FAILED(hr)) return hr;
    if (!mountPath) return E_INVALIDARG;
    {
        // Sessions of the folder that were not closed give up their hives now.
        std::lock_guard<std::mutex> hold(g_lock);
        std::vector<UINT> open;
        for (const auto& entry : g_sessionHives)
            if (auto s = g_sessions.find(entry.first); s != g_sessions.end() && ::lstrcmpiW(s->second.c_str(), mountPath) == 0)
                open.push_back(entry.first);
        for (UINT session : open) UnloadSessionHives(session);
    }
    Reporter report = CallbackReporter(progress, userData);
    PacedProgress(report);
    return AsHresult(UnmountImage(mountPath, (flags & DISM_DISCARD_IMAGE) == 0, report).code);
}

SIMDISM_EXPORT HRESULT WINAPI DismGetMountedImageInfo(DismMountedImageInfo** info, UINT* count) {
    simhost::TimingRecord timing(L"dismapi.DismGetMountedImageInfo");
    RecordCall(L"dismapi", L"DismGetMountedImageInfo");
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"get-mountedwiminfo"); FAILED(hr)) return hr;
    if (!info || !count) return E_INVALIDARG;
    std::vector<Mount> mounts = LoadMounts();
    // One block: the array, then the strings it points at.
    size_t size = sizeof(DismMountedImageInfo) * (mounts.empty() ? 1 : mounts.size());
    for (const Mount& m : mounts) size += (m.folder.size() + m.wimFile.size() + 2) * sizeof(wchar_t);
    auto* block = static_cast<unsigned char*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!block) return E_OUTOFMEMORY;
    auto* array = reinterpret_cast<DismMountedImageInfo*>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + sizeof(DismMountedImageInfo) * (mounts.empty() ? 1 : mounts.size()));
    for (size_t i = 0; i < mounts.size(); ++i) {
        const Mount& m = mounts[i];
        array[i].MountPath = text;
        wcscpy(text, m.folder.c_str());
        text += m.folder.size() + 1;
        array[i].ImageFilePath = text;
        wcscpy(text, m.wimFile.c_str());
        text += m.wimFile.size() + 1;
        array[i].ImageIndex = static_cast<UINT>(m.index);
        array[i].MountMode = m.readWrite ? DismReadWrite : DismReadOnly;
        const bool ok = ::GetFileAttributesW(m.folder.c_str()) != INVALID_FILE_ATTRIBUTES &&
                        ::GetFileAttributesW(m.wimFile.c_str()) != INVALID_FILE_ATTRIBUTES;
        array[i].MountStatus = ok ? DismMountStatusOk : DismMountStatusInvalid;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_allocations.insert(block);
    *info = array;
    *count = static_cast<UINT>(mounts.size());
    return S_OK;
}

SIMDISM_EXPORT HRESULT WINAPI DismCleanupMountpoints() {
    simhost::TimingRecord timing(L"dismapi.DismCleanupMountpoints");
    RecordCall(L"dismapi", L"DismCleanupMountpoints");
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"cleanup-wim"); FAILED(hr)) return hr;
    return AsHresult(CleanupMounts(Reporter{}).code);
}

SIMDISM_EXPORT HRESULT WINAPI DismAddPackage(::DismSession session, PCWSTR packagePath, BOOL ignoreCheck, BOOL preventPending,
                              HANDLE, DISM_PROGRESS_CALLBACK progress, PVOID userData) {
    simhost::TimingRecord timing(L"dismapi.DismAddPackage");
    RecordCall(L"dismapi", L"DismAddPackage\t" + std::to_wstring(session) + L"\t" + Text(packagePath) + L"\t" +
                               std::to_wstring(ignoreCheck) + L"\t" + std::to_wstring(preventPending));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"add-package"); FAILED(hr)) return hr;
    auto it = g_sessions.find(session);
    if (it == g_sessions.end() || !packagePath) return E_INVALIDARG;
    return AsHresult(AddPackage(it->second, packagePath, CallbackReporter(progress, userData)).code);
}

SIMDISM_EXPORT HRESULT WINAPI DismAddDriver(::DismSession session, PCWSTR driverPath, BOOL forceUnsigned) {
    simhost::TimingRecord timing(L"dismapi.DismAddDriver");
    RecordCall(L"dismapi", L"DismAddDriver\t" + std::to_wstring(session) + L"\t" + Text(driverPath) + L"\t" +
                               std::to_wstring(forceUnsigned));
    if (!g_initialized) return NotInitialized();
    if (HRESULT hr = FaultFor(L"add-driver"); FAILED(hr)) return hr;
    auto it = g_sessions.find(session);
    if (it == g_sessions.end() || !driverPath) return E_INVALIDARG;
    return AsHresult(AddOneDriver(it->second, driverPath, forceUnsigned != FALSE).code);
}

#ifndef SIMDISM_PARTIAL
SIMDISM_EXPORT HRESULT WINAPI DismDelete(VOID* structure) {
    simhost::TimingRecord timing(L"dismapi.DismDelete");
    RecordCall(L"dismapi", L"DismDelete");
    if (!structure) return S_OK;
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_allocations.erase(structure)) return E_INVALIDARG;
    ::HeapFree(::GetProcessHeap(), 0, structure);
    return S_OK;
}
#endif

}  // extern "C"
