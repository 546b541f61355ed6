// Reading a zip container and deciding what of it may be written: the end
// record, the central directory, safe entry names and the data of one entry
// (stored, or inflated by zlib in bounded chunks). Free of Windows headers,
// so that it runs natively under the sanitizers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qf {

// Random access to the archive's bytes.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly length bytes at offset; false when they cannot all be read.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
};

// Where one entry's bytes go, in order.
class ZipSink {
public:
    virtual ~ZipSink() = default;
    // False on a write error; error then names it for the caller's text.
    virtual bool Write(const void* data, size_t length, uint32_t& error) = 0;
};

enum class ZipOpenResult {
    Ok,
    NotArchive,   // no end record, or a directory that does not parse
    Unsupported,  // zip64 or more than one disk
    ReadError,
};

struct ZipEntry {
    std::wstring rawName;   // as stored, '/' separators, decoded (UTF-8 or CP437)
    std::wstring path;      // the safe relative path with '\' separators; empty when refused
    bool directory = false;
    bool nameSafe = false;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localOffset = 0;
};

// The system error codes the extraction reports for an entry.
inline constexpr uint32_t kZipErrorMethod = 50;    // method, encryption or zip64 entry
inline constexpr uint32_t kZipErrorData = 23;      // CRC, size or a cut entry
inline constexpr uint32_t kZipErrorName = 123;     // a name that could leave the folder
inline constexpr uint32_t kZipErrorMissing = 2;    // the named item is not in the archive

ZipOpenResult ReadZipDirectory(ZipSource& source, std::vector<ZipEntry>& entries);

// The name rule alone: the relative path ('\' separators) for a stored name,
// or an empty string when it is absolute, holds a drive or any ':', an empty,
// "." or ".." component, control characters, one of <>"|?*, a device name
// (with any extension), or a component ending in "." or " ". A directory
// entry's one trailing '/' is allowed.
std::wstring SafeZipPath(const std::wstring& name, bool directory);

// Decodes a stored name: UTF-8 when utf8 (false on a malformed sequence),
// else CP437.
bool DecodeZipName(const std::string& bytes, bool utf8, std::wstring& name);

// 0 when the entry can be written (safe name, method 0 or 8, not encrypted),
// else the error code above.
uint32_t ZipEntryRefusal(const ZipEntry& entry);

// Writes the entry's bytes to sink; the output must match the declared size
// and CRC, and an entry that inflates past its size is refused at once.
// 0 on success, else kZipErrorMethod, kZipErrorData or the sink's error.
uint32_t ExtractZipEntry(ZipSource& source, const ZipEntry& entry, ZipSink& sink);

// A source over bytes in memory (tests and fuzzing).
class ZipMemorySource : public ZipSource {
public:
    explicit ZipMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) override;

private:
    std::string bytes_;
};

}  // namespace qf
