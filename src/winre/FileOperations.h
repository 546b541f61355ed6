// The file operations that replacing an installed WinRE or a CVW build is
// made of, gathered in one record so that tests can make any single step
// fail or misbehave on real files. The program uses SystemFileOperations().
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace qf {

struct WorkerState;

inline constexpr uint32_t kNoAttributes = 0xFFFFFFFFu;  // INVALID_FILE_ATTRIBUTES
inline constexpr uint32_t kNormalAttributes = 0x80u;   // FILE_ATTRIBUTE_NORMAL

struct FileOperations {
    // kNoAttributes when they cannot be read.
    std::function<uint32_t(const std::wstring& path)> attributes;
    std::function<bool(const std::wstring& path, uint32_t attributes)> setAttributes;
    // False when the size cannot be read.
    std::function<bool(const std::wstring& path, uint64_t& size)> size;
    // Free bytes available to the caller on the folder's volume.
    std::function<bool(const std::wstring& folder, uint64_t& bytes)> freeBytes;
    // Overwrites target; progress notes in stage; false leaves the system
    // error in error.
    std::function<bool(const std::wstring& source, const std::wstring& target, WorkerState& state, int32_t stage,
                       uint32_t& error)>
        copy;
    std::function<bool(const std::wstring& path)> remove;
    std::function<bool(const std::wstring& first, const std::wstring& second, WorkerState* state, int32_t stage)>
        equal;
    std::function<bool(const std::wstring& path)> exists;  // a file, not a folder
};

// Win32: CopyFileWithProgress (never aborted by the cancel flag), the
// progress compare of FilesEqual, GetDiskFreeSpaceExW.
const FileOperations& SystemFileOperations();

// Deletes every file of folder whose name matches pattern ("CVW_WinRE_Data*.*").
void DeleteMatching(const FileOperations& ops, const std::wstring& folder, const std::wstring& pattern);

// Replacing a file of size installed by one of size source on a volume with
// free bytes available; kUnknownSize for a value that could not be read.
inline constexpr int64_t kUnknownSize = -1;
enum class SpaceVerdict { Enough, TooLittle, Unknown };
inline constexpr int64_t kSpaceReserve = 1048576;  // 1 MiB kept free beyond the new file

// A build's replacement: room only when free + installed > source + 1 MiB.
SpaceVerdict ReplacementSpace(int64_t installed, int64_t source, int64_t free);
// A restore: only a larger source needs room, and it lacks it when free +
// installed < source + 1 MiB.
SpaceVerdict RestoreSpace(int64_t installed, int64_t source, int64_t free);

// Reads the three values for the rules above (kUnknownSize when unreadable).
struct SpaceFacts {
    int64_t installed = kUnknownSize;
    int64_t source = kUnknownSize;
    int64_t free = kUnknownSize;
};
SpaceFacts ReadSpaceFacts(const FileOperations& ops, const std::wstring& installedPath, const std::wstring& sourcePath,
                          const std::wstring& volumeFolder);

}  // namespace qf
