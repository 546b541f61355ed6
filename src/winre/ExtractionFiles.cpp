/*
 * Connects the extraction worker's table of callbacks to the real DISM, virtual disk and file
 * calls. The DISM callbacks share one session through a captured pointer, so they must not be
 * called after it is gone. The exists and size callbacks read attributes through
 * ReadFileAttributesAnyPath, which can retry a volume path by its drive letter.
 */
#include "winre/ExtractionFiles.h"

#include <vector>

#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "tools/DismSession.h"
#include "tools/WimQueries.h"

namespace qf {
namespace {

// The volume's first mount path ("V:\"), or nothing.
std::wstring FirstMountPath(const std::wstring& volume) {
    std::vector<wchar_t> names(1024, L'\0');
    DWORD needed = 0;
    if (!::GetVolumePathNamesForVolumeNameW(volume.c_str(), names.data(), static_cast<DWORD>(names.size()),
                                            &needed)) {
        // When 1024 characters are too few, the call reports the length it needs and is repeated
        // once with that size.
        if (::GetLastError() != ERROR_MORE_DATA || needed == 0) return {};
        names.assign(needed, L'\0');
        if (!::GetVolumePathNamesForVolumeNameW(volume.c_str(), names.data(), needed, &needed)) return {};
    }
    // The buffer holds a list of zero-terminated paths, so this copies just the first; a volume
    // without a mount path gives an empty string.
    return std::wstring(names.data());
}

}  // namespace

// Look at error only after false: when the retry succeeds, it still holds the code of the first
// attempt.
bool ReadFileAttributesAnyPath(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data, DWORD& error) {
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return true;
    error = ::GetLastError();
    // NB: Wine opens no file through a volume path (error 66); the volume's
    // drive letter reaches it. Windows never gets here.
    std::wstring volume, rest;
    if (error != ERROR_BAD_DEV_TYPE || !SplitVolumePath(path, volume, rest)) return false;
    std::wstring mounted = FirstMountPath(volume);
    if (mounted.empty()) return false;
    // With the volume mounted at V:\, \\?\Volume{...}\sources\install.wim is retried as
    // V:\sources\install.wim.
    if (::GetFileAttributesExW(BelowVolume(mounted, rest).c_str(), GetFileExInfoStandard, &data)) return true;
    error = ::GetLastError();
    return false;
}

ExtractionSystem RealExtractionSystem(DismSession& dism) {
    ExtractionSystem system;
    system.windows10OrLater = IsWindows10OrLater(Host());
    system.disk = SystemVirtualDiskCalls();
    DismSession* d = &dism;
    system.dism.initialize = [d]() {
        // The settings are read at each initialize call, not when the table is built.
        const GeneralSettings& general = General();
        // System32's DISM; its programming interface only when the settings ask for it.
        return d->Initialize(std::wstring(), static_cast<uint32_t>(general.dismControl), !general.useDismApi,
                             general.dismSaveLog ? Process().paths.dismLogPath : std::wstring(),
                             general.dismLogLevel);
    };
    system.dism.shutdown = [d]() { return d->Shutdown(); };
    system.dism.listIndexes = [d](const std::wstring& wim, std::vector<std::wstring>& lines) {
        // /English keeps the labels in the language that ParseIndexTable searches for. The output
        // lines are handed over even when the command fails.
        int result = d->RunCommand(FormatText(L"/English /Get-WimInfo /WimFile:\"%s\"", wim.c_str()));
        lines = d->OutputLines();
        return result;
    };
    system.dism.exportImage = [d](const std::wstring& source, int32_t index, const std::wstring& destination) {
        return d->ExportImage(source, index, destination);
    };
    system.dism.isMounted = [d](const std::wstring& folder, bool& found) { return d->IsMounted(folder, found); };
    system.dism.mountReadOnly = [d](const std::wstring& wim, const std::wstring& folder) {
        return d->MountImage(wim, folder, true);
    };
    system.dism.unmountDiscarding = [d](const std::wstring& folder) { return d->UnmountImage(folder); };
    system.dism.cleanupMountPoints = [d]() { return d->CleanupMountPoints(); };
    system.dism.wimInfo = [d](const std::wstring& wim, WimInfo& info) { return GetWimInfo(*d, wim, info); };
    system.dism.lastExitCode = [d]() { return d->LastExitCode(); };

    system.files.exists = [](const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        DWORD error = 0;
        // A folder of that name counts as not existing, and so does a path whose attributes cannot
        // be read.
        return ReadFileAttributesAnyPath(path, data, error) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    system.files.size = [](const std::wstring& path, uint64_t& bytes) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        DWORD error = 0;
        if (!ReadFileAttributesAnyPath(path, data, error)) return false;
        // The size comes in two 32-bit halves; high 1 and low 0 make 4294967296 bytes.
        bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return true;
    };
    system.files.freeSpace = [](const std::wstring& folder, uint64_t& freeBytes, DWORD& error) {
        ULARGE_INTEGER available{}, total{}, free{};
        std::wstring root = folder;
        // ExtractionWorkFolder can return a bare "T:", which Windows takes as the current folder
        // of that drive. The backslash makes it the root.
        if (root.empty() || root.back() != L'\\') root += L'\\';
        if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) {
            error = ::GetLastError();
            return false;
        }
        // The space this user may fill, which a quota can make smaller than the volume's free
        // space.
        freeBytes = available.QuadPart;
        return true;
    };
    system.files.copy = [](const std::wstring& source, const std::wstring& target) {
        // FALSE lets the copy replace an existing target, which ExtractedFileName counts on once
        // its names run out.
        return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
    };
    return system;
}

}  // namespace qf
