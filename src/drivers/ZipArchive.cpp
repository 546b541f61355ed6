#include "drivers/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/TextCodec.h"

namespace qf {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kEndSearch = kEndRecordSize + 0xFFFF;  // the record plus the longest comment
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kChunk = 64 * 1024;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool IsDeviceName(std::wstring_view component) {
    // The base before the first '.' counts: "con.txt" is the console as well.
    std::wstring_view base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    auto named = [](std::wstring_view text, std::wstring_view upper) {
        if (text.size() != upper.size()) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            wchar_t c = text[i];
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            if (c != upper[i]) return false;
        }
        return true;
    };
    for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (named(base, device)) return true;
    return base.size() == 4 && (named(base.substr(0, 3), L"COM") || named(base.substr(0, 3), L"LPT")) &&
           base[3] >= L'1' && base[3] <= L'9';
}

bool SafeComponent(const std::wstring& c) {
    if (c.empty() || c == L"." || c == L"..") return false;
    for (wchar_t ch : c) {
        if (ch < 0x20 || ch == 0x7F) return false;
        if (std::wcschr(L"<>\"|?*:", ch) != nullptr) return false;
    }
    if (c.back() == L'.' || c.back() == L' ') return false;
    return !IsDeviceName(c);
}

}  // namespace

bool ZipMemorySource::ReadAt(uint64_t offset, void* buffer, size_t length) {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, length);
    return true;
}

bool DecodeZipName(const std::string& bytes, bool utf8, std::wstring& name) {
    std::wstring out;
    if (!utf8) {
        for (unsigned char b : bytes)
            out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kCp437High[b - 0x80]);
        name = std::move(out);
        return true;
    }
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || bytes.size() - i <= static_cast<size_t>(extra)) return false;
        uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(bytes[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        AppendCodePoint(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    name = std::move(out);
    return true;
}

std::wstring SafeZipPath(const std::wstring& name, bool directory) {
    std::wstring rest = name;
    if (directory && !rest.empty() && rest.back() == L'/') rest.pop_back();
    if (rest.empty() || rest.front() == L'/' || rest.front() == L'\\') return {};
    std::wstring path;
    size_t start = 0;
    for (;;) {
        size_t end = rest.find_first_of(L"/\\", start);
        std::wstring component = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!SafeComponent(component)) return {};
        if (!path.empty()) path += L'\\';
        path += component;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return path;
}

ZipOpenResult ReadZipDirectory(ZipSource& source, std::vector<ZipEntry>& entries) {
    const uint64_t size = source.Size();
    if (size < kEndRecordSize) return ZipOpenResult::NotArchive;
    const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, kEndSearch));
    std::string tail(tailLength, '\0');
    if (!source.ReadAt(size - tailLength, tail.data(), tailLength)) return ZipOpenResult::ReadError;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());

    // The last record whose comment reaches the end of the file exactly.
    size_t at = std::string::npos;
    for (size_t i = tailLength - kEndRecordSize + 1; i-- > 0;) {
        if (U32(t + i) == kEndSignature && i + kEndRecordSize + U16(t + i + 20) == tailLength) {
            at = i;
            break;
        }
    }
    if (at == std::string::npos) return ZipOpenResult::NotArchive;
    const unsigned char* e = t + at;
    const uint16_t disk = U16(e + 4), directoryDisk = U16(e + 6);
    const uint16_t onDisk = U16(e + 8), total = U16(e + 10);
    const uint32_t directorySize = U32(e + 12), directoryOffset = U32(e + 16);
    if (total == 0xFFFF || onDisk == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return ZipOpenResult::Unsupported;
    if (at >= 20 && U32(e - 20) == kZip64LocatorSignature) return ZipOpenResult::Unsupported;
    if (disk != 0 || directoryDisk != 0 || onDisk != total) return ZipOpenResult::Unsupported;
    const uint64_t endOffset = size - tailLength + at;
    if (static_cast<uint64_t>(directoryOffset) + directorySize > endOffset) return ZipOpenResult::NotArchive;

    std::string directory(directorySize, '\0');
    if (!source.ReadAt(directoryOffset, directory.data(), directorySize)) return ZipOpenResult::ReadError;
    const auto* d = reinterpret_cast<const unsigned char*>(directory.data());
    std::vector<ZipEntry> found;
    size_t pos = 0;
    for (uint32_t n = 0; n < total; ++n) {
        if (directorySize - pos < kCentralSize || U32(d + pos) != kCentralSignature) return ZipOpenResult::NotArchive;
        const unsigned char* c = d + pos;
        const size_t nameLength = U16(c + 28), extraLength = U16(c + 30), commentLength = U16(c + 32);
        if (directorySize - pos - kCentralSize < nameLength + extraLength + commentLength)
            return ZipOpenResult::NotArchive;
        ZipEntry entry;
        entry.flags = U16(c + 8);
        entry.method = U16(c + 10);
        entry.crc = U32(c + 16);
        entry.compressedSize = U32(c + 20);
        entry.size = U32(c + 24);
        entry.localOffset = U32(c + 42);
        std::string raw(reinterpret_cast<const char*>(c + kCentralSize), nameLength);
        entry.directory = !raw.empty() && raw.back() == '/';
        if (DecodeZipName(raw, (entry.flags & kFlagUtf8) != 0, entry.rawName)) {
            entry.path = SafeZipPath(entry.rawName, entry.directory);
            entry.nameSafe = !entry.path.empty();
        } else {
            entry.rawName.assign(raw.begin(), raw.end());
        }
        found.push_back(std::move(entry));
        pos += kCentralSize + nameLength + extraLength + commentLength;
    }
    entries = std::move(found);
    return ZipOpenResult::Ok;
}

uint32_t ZipEntryRefusal(const ZipEntry& entry) {
    if (!entry.nameSafe) return kZipErrorName;
    if (entry.flags & kFlagEncrypted) return kZipErrorMethod;
    if (entry.size == 0xFFFFFFFF || entry.compressedSize == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF)
        return kZipErrorMethod;
    if (entry.method != 0 && entry.method != 8) return kZipErrorMethod;
    if (entry.directory && entry.size != 0) return kZipErrorData;
    return 0;
}

uint32_t ExtractZipEntry(ZipSource& source, const ZipEntry& entry, ZipSink& sink) {
    if (uint32_t refusal = ZipEntryRefusal(entry); refusal != 0) return refusal;
    unsigned char local[kLocalSize];
    if (!source.ReadAt(entry.localOffset, local, kLocalSize) || U32(local) != kLocalSignature) return kZipErrorData;
    const uint64_t dataOffset = entry.localOffset + kLocalSize + U16(local + 26) + U16(local + 28);
    if (dataOffset > source.Size() || entry.compressedSize > source.Size() - dataOffset) return kZipErrorData;
    if (entry.method == 0 && entry.compressedSize != entry.size) return kZipErrorData;

    auto input = std::make_unique<unsigned char[]>(kChunk);
    auto output = std::make_unique<unsigned char[]>(kChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t written = 0;
    uint64_t consumed = 0;
    uint32_t error = 0;

    if (entry.method == 0) {
        while (consumed < entry.compressedSize) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.compressedSize - consumed));
            if (!source.ReadAt(dataOffset + consumed, input.get(), n)) return kZipErrorData;
            crc = crc32(crc, input.get(), static_cast<uInt>(n));
            if (!sink.Write(input.get(), n, error)) return error;
            consumed += n;
        }
        written = consumed;
    } else {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return kZipErrorData;
        struct End { z_stream* z; ~End() { inflateEnd(z); } } end{&z};
        int status = Z_OK;
        bool outputFull = false;  // inflate may hold output without needing more input
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0 && !outputFull) {
                if (consumed == entry.compressedSize) return kZipErrorData;  // cut stream
                size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.compressedSize - consumed));
                if (!source.ReadAt(dataOffset + consumed, input.get(), n)) return kZipErrorData;
                consumed += n;
                z.next_in = input.get();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = output.get();
            z.avail_out = static_cast<uInt>(kChunk);
            status = inflate(&z, Z_NO_FLUSH);
            const size_t produced = kChunk - z.avail_out;
            outputFull = z.avail_out == 0;
            if (status == Z_BUF_ERROR && produced == 0) {
                if (z.avail_in != 0) return kZipErrorData;
                outputFull = false;  // nothing pending: it needs input
                continue;
            }
            if (status != Z_OK && status != Z_STREAM_END) return kZipErrorData;
            if (produced > entry.size - written) return kZipErrorData;  // past its declared size
            crc = crc32(crc, output.get(), static_cast<uInt>(produced));
            if (produced != 0 && !sink.Write(output.get(), produced, error)) return error;
            written += produced;
        }
    }
    if (written != entry.size || static_cast<uint32_t>(crc) != entry.crc) return kZipErrorData;
    return 0;
}

}  // namespace qf
