// The zip container reader on raw archive bytes: the directory, the name
// rule and every entry's data. Invariants: no entry is written under a name
// that could leave the destination, and every entry that extracts matches its
// declared size and CRC.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/ZipArchive.h"

using namespace qf;

namespace {

class CountingSink : public ZipSink {
public:
    bool Write(const void* data, size_t length, uint32_t&) override {
        crc = crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length));
        size += length;
        return true;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZipMemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ZipEntry> entries;
    if (ReadZipDirectory(source, entries) != ZipOpenResult::Ok) return 0;
    for (const ZipEntry& entry : entries) {
        CountingSink sink;
        if (ExtractZipEntry(source, entry, sink) != 0) continue;
        Check(entry.nameSafe && !entry.path.empty());
        Check(entry.path == SafeZipPath(entry.rawName, entry.directory));
        Check(entry.path.front() != L'\\' && entry.path.find(L':') == std::wstring::npos);
        Check((L"\\" + entry.path + L"\\").find(L"\\..\\") == std::wstring::npos);
        Check(sink.size == entry.size && static_cast<uint32_t>(sink.crc) == entry.crc);
    }
    return 0;
}
