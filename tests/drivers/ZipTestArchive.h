// Zip archives built in memory for the extraction tests: zlib's deflate with
// each level and strategy, stored entries, data descriptors, CP437 and UTF-8
// names. Free of Windows headers (the native fuzz seeds use it too).
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qf::test {

struct ZipItem {
    std::string name;   // stored bytes of the name
    std::string data;
    int method = 8;     // 0 stored, 8 deflated
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    bool utf8 = false;
    bool descriptor = false;  // sizes and CRC after the data, zero in the local header
};

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

inline std::string Deflate(const std::string& data, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string BuildZip(const std::vector<ZipItem>& items, const std::string& comment = "") {
    std::string body, directory;
    for (const ZipItem& item : items) {
        const std::string packed = item.method == 8 ? Deflate(item.data, item.level, item.strategy) : item.data;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
        const uint32_t flags = (item.utf8 ? 0x0800 : 0) | (item.descriptor ? 0x0008 : 0);
        const uint32_t offset = static_cast<uint32_t>(body.size());
        Put32(body, 0x04034b50);
        Put16(body, 20);
        Put16(body, flags);
        Put16(body, item.method);
        Put32(body, 0x486C6000);  // a fixed DOS time
        Put32(body, item.descriptor ? 0 : crc);
        Put32(body, item.descriptor ? 0 : static_cast<uint32_t>(packed.size()));
        Put32(body, item.descriptor ? 0 : static_cast<uint32_t>(item.data.size()));
        Put16(body, static_cast<uint32_t>(item.name.size()));
        Put16(body, 4);
        body += item.name;
        body += std::string("\xFE\xCA\0\0", 4);  // an empty extra field
        body += packed;
        if (item.descriptor) {
            Put32(body, 0x08074b50);
            Put32(body, crc);
            Put32(body, static_cast<uint32_t>(packed.size()));
            Put32(body, static_cast<uint32_t>(item.data.size()));
        }
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, item.method);
        Put32(directory, 0x486C6000);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(packed.size()));
        Put32(directory, static_cast<uint32_t>(item.data.size()));
        Put16(directory, static_cast<uint32_t>(item.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += item.name;
    }
    std::string zip = body + directory;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(items.size()));
    Put16(zip, static_cast<uint32_t>(items.size()));
    Put32(zip, static_cast<uint32_t>(directory.size()));
    Put32(zip, static_cast<uint32_t>(body.size()));
    Put16(zip, static_cast<uint32_t>(comment.size()));
    return zip + comment;
}

// Seeded bytes: text-like runs mixed with noise, so that deflate finds both
// matches at all distances and literals.
inline std::string MixedBytes(size_t size, uint32_t seed) {
    std::string out;
    out.reserve(size);
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 28) < 6 && out.size() > 300) {
            size_t distance = 1 + (x >> 8) % std::min<size_t>(out.size(), 32768);
            size_t length = 3 + (x >> 4) % 255;
            for (size_t i = 0; i < length && out.size() < size; ++i) out += out[out.size() - distance];
        } else {
            out += static_cast<char>(x >> 16);
        }
    }
    return out;
}

}  // namespace qf::test
