// System functions that not every Windows has, bound once at start-up.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/HostInfo.h"

namespace qf {

struct OptionalFunctions {
    using Wow64DisableFn = BOOL(WINAPI*)(PVOID*);
    using Wow64RevertFn = BOOL(WINAPI*)(PVOID);
    using RegGetValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
    using RegLoadAppKeyFn = LONG(WINAPI*)(LPCWSTR, PHKEY, REGSAM, DWORD, DWORD);
    using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    using ShCreateItemFn = HRESULT(WINAPI*)(PCWSTR, void*, REFIID, void**);
    using ChangeMessageFilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    using GenericFn = FARPROC;

    HMODULE kernel32 = nullptr;
    HMODULE advapi32 = nullptr;
    HMODULE comctl32 = nullptr;
    HMODULE shell32 = nullptr;
    HMODULE user32 = nullptr;
    HMODULE virtdisk = nullptr;
    HMODULE wlanapi = nullptr;
    HMODULE riched20 = nullptr;

    Wow64DisableFn wow64DisableFsRedirection = nullptr;
    Wow64RevertFn wow64RevertFsRedirection = nullptr;
    RegGetValueFn regGetValue = nullptr;
    RegLoadAppKeyFn regLoadAppKey = nullptr;
    LoadIconWithScaleDownFn loadIconWithScaleDown = nullptr;
    ShCreateItemFn shCreateItemFromParsingName = nullptr;
    ChangeMessageFilterExFn changeWindowMessageFilterEx = nullptr;
    // Typed by the parts that call them (virtual disks, WLAN).
    GenericFn openVirtualDisk = nullptr;
    GenericFn attachVirtualDisk = nullptr;
    GenericFn getVirtualDiskPhysicalPath = nullptr;
    GenericFn detachVirtualDisk = nullptr;
    GenericFn wlanCloseHandle = nullptr;
    GenericFn wlanEnumInterfaces = nullptr;
    GenericFn wlanFreeMemory = nullptr;
    GenericFn wlanGetProfile = nullptr;
    GenericFn wlanGetProfileList = nullptr;
    GenericFn wlanOpenHandle = nullptr;
    GenericFn wlanQueryInterface = nullptr;
};

// How libraries are loaded and searched; replaced in tests to play a system
// that lacks a function. The system's loader takes each library from the
// System32 folder only, never from the program's folder.
struct LibraryAccess {
    HMODULE (*load)(const wchar_t* name);
    FARPROC (*find)(HMODULE module, const char* name);
    void (*release)(HMODULE module);
};
LibraryAccess SystemLibraryAccess();

struct BindResult {
    bool ok = true;
    std::wstring failedLibrary;          // for "unable to link to required functions (%s)"
    std::vector<std::wstring> warnings;  // for "unable to link to functions (%s)"
};

// Binds in the fixed order; on a failed start everything bound so far is
// released again and the record is left empty.
BindResult BindOptionalFunctions(const HostInfo& host, const LibraryAccess& access,
                                 OptionalFunctions& functions);
// riched20.dll, loaded so that the rich-edit window class exists; a missing
// library is no error.
void LoadRichEdit(const LibraryAccess& access, OptionalFunctions& functions);
// Releases in the order of shutdown and clears the record.
void ReleaseOptionalFunctions(const LibraryAccess& access, OptionalFunctions& functions);

OptionalFunctions& Optional();

}  // namespace qf
