#include "process/OptionalFunctions.h"

#include <initializer_list>
#include <string>

#include "process/SystemTools.h"

namespace qf {
namespace {

// The flag exists where AddDllDirectory does: Windows 8 and later, and
// Windows Vista and 7 with the update that added both.
bool SearchSystem32Supported() {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    return kernel32 && ::GetProcAddress(kernel32, "AddDllDirectory") != nullptr;
}

// Libraries come from the system folder only: for a bare name the loader
// looks in the program's folder (and in a folder given to SetDllDirectoryW)
// before System32, and a copy planted there would run inside the elevated
// program. The redirection stays on: a 32-bit program gets the 32-bit
// library of the same path.
HMODULE LoadSystemLibrary(const wchar_t* name) {
    // The common controls 6 that the manifest asks for live in the
    // side-by-side store, not in System32 (whose Comctl32.dll is version 5,
    // without LoadIconWithScaleDown); the activation context maps the bare
    // name to them before any folder is searched.
    if (::lstrcmpiW(name, L"Comctl32.dll") == 0) return ::LoadLibraryW(name);
    if (SearchSystem32Supported()) {
        HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // A system that reports the function but refuses the flag gives 87.
        if (module || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    }
    const std::wstring path = SystemToolPath(name);
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
FARPROC FindFunction(HMODULE module, const char* name) { return ::GetProcAddress(module, name); }
void ReleaseLibrary(HMODULE module) { ::FreeLibrary(module); }

bool Windows61OrLater(const HostInfo& h) { return h.major > 6 || (h.major == 6 && h.minor >= 1); }

template <typename Fn>
void Find(const LibraryAccess& access, HMODULE module, const char* name, Fn& target) {
    target = module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(access.find(module, name))) : nullptr;
}

void Release(const LibraryAccess& access, HMODULE& module) {
    if (module) access.release(module);
    module = nullptr;
}

// A group of functions that is kept only when every member was found.
bool BindAll(const LibraryAccess& access, HMODULE& module, const wchar_t* library,
             std::initializer_list<std::pair<const char*, FARPROC*>> entries) {
    module = access.load(library);
    bool all = module != nullptr;
    for (auto& [name, slot] : entries) {
        Find(access, module, name, *slot);
        all = all && *slot != nullptr;
    }
    if (!all) {
        for (auto& entry : entries) *entry.second = nullptr;
        Release(access, module);
    }
    return all;
}

}  // namespace

LibraryAccess SystemLibraryAccess() { return {LoadSystemLibrary, FindFunction, ReleaseLibrary}; }

BindResult BindOptionalFunctions(const HostInfo& host, const LibraryAccess& access, OptionalFunctions& f) {
    BindResult result;
    auto fail = [&](const wchar_t* library) {
        ReleaseOptionalFunctions(access, f);
        result.ok = false;
        result.failedLibrary = library;
        return result;
    };

    f.kernel32 = access.load(L"kernel32.dll");
    Find(access, f.kernel32, "Wow64DisableWow64FsRedirection", f.wow64DisableFsRedirection);
    Find(access, f.kernel32, "Wow64RevertWow64FsRedirection", f.wow64RevertFsRedirection);
    if (!f.wow64DisableFsRedirection || !f.wow64RevertFsRedirection) {
        f.wow64DisableFsRedirection = nullptr;
        f.wow64RevertFsRedirection = nullptr;
        // Without them a 32-bit process would run the 32-bit system tools.
        if (host.wow64) return fail(L"kernel32.dll");
    }

    if (Windows61OrLater(host)) {
        f.advapi32 = access.load(L"Advapi32.dll");
        Find(access, f.advapi32, "RegGetValueW", f.regGetValue);
        Find(access, f.advapi32, "RegLoadAppKeyW", f.regLoadAppKey);
        if (!f.regGetValue || !f.regLoadAppKey) return fail(L"Advapi32.dll");
    }

    if (host.major > 5) {
        f.comctl32 = access.load(L"Comctl32.dll");
        Find(access, f.comctl32, "LoadIconWithScaleDown", f.loadIconWithScaleDown);
        if (!f.loadIconWithScaleDown) result.warnings.push_back(L"ComCtrl32.dll");

        f.shell32 = access.load(L"Shell32.dll");
        Find(access, f.shell32, "SHCreateItemFromParsingName", f.shCreateItemFromParsingName);
        if (!f.shCreateItemFromParsingName) result.warnings.push_back(L"Shell32.dll");
    }

    if (Windows61OrLater(host)) {
        f.user32 = access.load(L"user32.dll");
        Find(access, f.user32, "ChangeWindowMessageFilterEx", f.changeWindowMessageFilterEx);
        if (!f.changeWindowMessageFilterEx) result.warnings.push_back(L"user32.dll");
    }

    if (host.major > 9 &&
        !BindAll(access, f.virtdisk, L"virtdisk.dll",
                 {{"OpenVirtualDisk", &f.openVirtualDisk},
                  {"AttachVirtualDisk", &f.attachVirtualDisk},
                  {"GetVirtualDiskPhysicalPath", &f.getVirtualDiskPhysicalPath},
                  {"DetachVirtualDisk", &f.detachVirtualDisk}}))
        result.warnings.push_back(L"virtdisk.dll");

    BindAll(access, f.wlanapi, L"wlanapi.dll",
            {{"WlanCloseHandle", &f.wlanCloseHandle},
             {"WlanEnumInterfaces", &f.wlanEnumInterfaces},
             {"WlanFreeMemory", &f.wlanFreeMemory},
             {"WlanGetProfile", &f.wlanGetProfile},
             {"WlanGetProfileList", &f.wlanGetProfileList},
             {"WlanOpenHandle", &f.wlanOpenHandle},
             {"WlanQueryInterface", &f.wlanQueryInterface}});
    return result;
}

void LoadRichEdit(const LibraryAccess& access, OptionalFunctions& f) {
    if (!f.riched20) f.riched20 = access.load(L"riched20.dll");
}

void ReleaseOptionalFunctions(const LibraryAccess& access, OptionalFunctions& f) {
    for (HMODULE* module : {&f.riched20, &f.kernel32, &f.comctl32, &f.user32, &f.advapi32, &f.wlanapi,
                            &f.virtdisk, &f.shell32})
        Release(access, *module);
    f = OptionalFunctions{};
}

OptionalFunctions& Optional() {
    static OptionalFunctions functions;
    return functions;
}

}  // namespace qf
