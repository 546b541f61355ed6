/*
 * Supplies the Win32 versions of the replaceable file steps, and the rules that decide whether a
 * volume has room for a new file. ReadSpaceFacts gathers three sizes through a FileOperations
 * record, and ReplacementSpace or RestoreSpace turns them into a verdict. An unreadable size stays
 * negative all the way and yields Unknown, never a guess.
 */
#include "winre/FileOperations.h"

#include <windows.h>

#include "core/BackgroundWorker.h"
#include "core/FileCopy.h"
#include "core/FileIo.h"
#include "core/WinHandles.h"

namespace qf {
namespace {

// 64-bit sums that cannot wrap: a sum beyond the range is as large as can be.
int64_t Sum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// Also guards Sum, whose overflow test needs a b that is not negative.
bool Known(int64_t value) { return value >= 0; }

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const FileOperations& SystemFileOperations() {
    static const FileOperations ops = [] {
        FileOperations o;
        o.attributes = [](const std::wstring& path) -> uint32_t { return ::GetFileAttributesW(path.c_str()); };
        o.setAttributes = [](const std::wstring& path, uint32_t attributes) {
            return ::SetFileAttributesW(path.c_str(), attributes) != FALSE;
        };
        o.size = [](const std::wstring& path, uint64_t& size) {
            // A folder counts as a failure and leaves size unchanged. The two halves are joined in
            // 64 bits: high 1 and low 0 give 4294967296.
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
                (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return false;
            size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            return true;
        };
        o.freeBytes = [](const std::wstring& folder, uint64_t& bytes) {
            ULARGE_INTEGER available{};
            if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
            bytes = available.QuadPart;
            return true;
        };
        o.copy = [](const std::wstring& source, const std::wstring& target, WorkerState& state, int32_t stage,
                    uint32_t& error) {
            if (CopyFileWithProgress(source, target, state, stage, false)) return true;
            // Read at once, before another call can replace the error.
            error = ::GetLastError();
            return false;
        };
        o.remove = [](const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; };
        o.equal = [](const std::wstring& first, const std::wstring& second, WorkerState* state, int32_t stage) {
            return FilesEqual(first, second, state, stage);
        };
        o.exists = [](const std::wstring& path) { return FileExists(path); };
        return o;
    }();
    return ops;
}

void DeleteMatching(const FileOperations& ops, const std::wstring& folder, const std::wstring& pattern) {
    WIN32_FIND_DATAW found{};
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\" + pattern).c_str(), &found));
    if (!find) return;
    do {
        // In a do-while loop, continue still evaluates the condition, so the search moves on to
        // the next entry.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        // DeleteFileW refuses a read-only file, hence the reset. A file that still cannot be
        // deleted is passed over silently.
        ops.setAttributes(path, kNormalAttributes);
        ops.remove(path);
    } while (::FindNextFileW(find.Get(), &found));
}

SpaceVerdict ReplacementSpace(int64_t installed, int64_t source, int64_t free) {
    if (!Known(installed) || !Known(source) || !Known(free)) return SpaceVerdict::Unknown;
    return Sum(free, installed) > Sum(source, kSpaceReserve) ? SpaceVerdict::Enough : SpaceVerdict::TooLittle;
}

// Differs from ReplacementSpace at the boundary. With 500 MiB installed, a 600 MiB source and 101
// MiB free, both sums are 601 MiB: enough here, too little there.
SpaceVerdict RestoreSpace(int64_t installed, int64_t source, int64_t free) {
    if (!Known(installed) || !Known(source) || !Known(free)) return SpaceVerdict::Unknown;
    if (source <= installed) return SpaceVerdict::Enough;
    return Sum(free, installed) < Sum(source, kSpaceReserve) ? SpaceVerdict::TooLittle : SpaceVerdict::Enough;
}

SpaceFacts ReadSpaceFacts(const FileOperations& ops, const std::wstring& installedPath, const std::wstring& sourcePath,
                          const std::wstring& volumeFolder) {
    SpaceFacts facts;
    uint64_t value = 0;
    // Clamped, because a plain cast could turn a huge value negative and make it look unknown.
    auto keep = [](uint64_t v) { return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v); };
    if (ops.size(installedPath, value)) facts.installed = keep(value);
    if (ops.size(sourcePath, value)) facts.source = keep(value);
    if (ops.freeBytes(volumeFolder, value)) facts.free = keep(value);
    return facts;
}

}  // namespace qf
