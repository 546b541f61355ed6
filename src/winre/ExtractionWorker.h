// The extraction worker of dialog 1094, on the extraction slot. Phase 0
// reads the index names of a Windows source (ISO file, install.wim or
// install.esd); phase 1 exports the chosen edition to a work WIM, mounts it
// read-only and copies its WinRE out with a details file. Everything it
// needs from the system comes through ExtractionSystem, so that tests can
// fail each call.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/BackgroundWorker.h"
#include "tools/WimInfo.h"
#include "winre/ExtractionRules.h"

namespace qf {

// The ISO device type and the Microsoft vendor of the virtual disk calls.
struct VirtualStorageType {
    ULONG deviceId;
    GUID vendorId;
};
inline constexpr ULONG kStorageTypeIso = 1;
inline constexpr GUID kStorageVendorMicrosoft = {0xEC984AEC, 0xA0F9, 0x47E9, {0x90, 0x1F, 0x71, 0x41, 0x5A, 0x66, 0x34, 0x5B}};
// Access for a read-only attach, its information and the detach.
inline constexpr DWORD kVirtualDiskAccessAttachRo = 0x00010000;
inline constexpr DWORD kVirtualDiskAccessDetach = 0x00040000;
inline constexpr DWORD kVirtualDiskAccessGetInfo = 0x00080000;
inline constexpr DWORD kAttachReadOnly = 0x00000001;
inline constexpr DWORD kAttachNoDriveLetter = 0x00000002;
// Never asked for: the medium would outlive the program.
inline constexpr DWORD kAttachPermanentLifetime = 0x00000004;

struct VirtualDiskCalls {
    using OpenFn = DWORD(WINAPI*)(VirtualStorageType* type, PCWSTR path, DWORD access, DWORD flags,
                                  void* parameters, HANDLE* handle);
    using AttachFn = DWORD(WINAPI*)(HANDLE disk, PSECURITY_DESCRIPTOR security, DWORD flags, ULONG providerFlags,
                                    void* parameters, LPOVERLAPPED overlapped);
    using PathFn = DWORD(WINAPI*)(HANDLE disk, PULONG sizeInBytes, PWSTR path);
    using DetachFn = DWORD(WINAPI*)(HANDLE disk, DWORD flags, ULONG providerFlags);
    using VolumeNameFn = BOOL(WINAPI*)(LPCWSTR mountPoint, LPWSTR volumeName, DWORD length);

    OpenFn open = nullptr;
    AttachFn attach = nullptr;
    PathFn path = nullptr;
    DetachFn detach = nullptr;
    VolumeNameFn volumeName = nullptr;

    bool Complete() const { return open && attach && path && detach && volumeName; }
};
// Optional()'s four virtual disk functions and the system's volume-name call.
VirtualDiskCalls SystemVirtualDiskCalls();

// The DISM operations of the extraction, each returning a DismResult.
struct ExtractionDism {
    std::function<int()> initialize;
    std::function<int()> shutdown;
    std::function<int(const std::wstring& wim, std::vector<std::wstring>& lines)> listIndexes;
    std::function<int(const std::wstring& source, int32_t index, const std::wstring& destination)> exportImage;
    std::function<int(const std::wstring& folder, bool& found)> isMounted;
    std::function<int(const std::wstring& wim, const std::wstring& folder)> mountReadOnly;
    std::function<int(const std::wstring& folder)> unmountDiscarding;
    std::function<int()> cleanupMountPoints;
    std::function<int(const std::wstring& wim, WimInfo& info)> wimInfo;
    std::function<uint32_t()> lastExitCode;
};

// File calls that reach files on the ISO's volume through its volume name.
struct ExtractionFiles {
    std::function<bool(const std::wstring& path)> exists;
    std::function<bool(const std::wstring& path, uint64_t& bytes)> size;
    std::function<bool(const std::wstring& folder, uint64_t& freeBytes, DWORD& error)> freeSpace;
    std::function<bool(const std::wstring& source, const std::wstring& target)> copy;
};

struct ExtractionSystem {
    VirtualDiskCalls disk;
    ExtractionDism dism;
    ExtractionFiles files;
    bool windows10OrLater = false;
};

// What the dialog hands to the worker, and what phase 0 hands back.
struct ExtractionJob {
    std::wstring source;         // the chosen file
    int phase = 0;               // 0 index names, 1 extraction
    int chosenPosition = 0;      // 0 "Auto-select", k the k-th entry of the table
    IndexTable table;            // filled by phase 0 (and by phase 1 when it had to read it)
    std::wstring programFolder;  // the extracted files go below it
    std::wstring workFolder;     // windows.wim and the mount folder go below it
    std::wstring extractedPath;  // the copy, once made
    ExtractionSystem* system = nullptr;  // null: the real system
};

// The worker on the extraction slot; its parameter is an ExtractionJob.
void ExtractionWorker(WorkerState& state);
// The same on a given system (tests), returning the finished code it posted.
int RunExtraction(WorkerState& state, ExtractionJob& job, ExtractionSystem& system);

}  // namespace qf
