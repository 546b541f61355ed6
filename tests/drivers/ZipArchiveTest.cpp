// The zip container reader: a corpus of archives compared byte for byte,
// the name rule, each refusal, and seeded mutations.
#include "drivers/ZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "drivers/ZipTestArchive.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"

namespace qf {
namespace {

using test::BuildZip;
using test::MixedBytes;
using test::ZipItem;

// Gathers the extracted bytes in memory in the order they arrive. Write accepts everything and
// leaves its third argument untouched, so a nonzero extraction result in these tests does not come
// from the sink. Bytes are only appended, so each entry needs a fresh sink.
class StringSink : public ZipSink {
public:
    bool Write(const void* data, size_t length, uint32_t&) override {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    std::string bytes;
};

// The seed is constant and the C++ standard fixes the output of mt19937, so every run gets the
// same bytes. Each character keeps the low eight bits of one draw, which leaves deflate nothing to
// shorten.
std::string Noise(size_t size) {
    std::mt19937 rng(5);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

// Narrows each character by a cast, so only names within ASCII survive unchanged. The fixture
// names do; elsewhere the result only labels a failure.
std::string Ascii(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += static_cast<char>(c);
    return out;
}

// Returns 0xFFFFFFFF, with out untouched, when the directory cannot be read or has no entry at
// index. Otherwise it returns the extractor's result, 0 for success, and out receives whatever
// reached the sink, even after a failure, so callers can check partial output too.
uint32_t Extract(const std::string& zip, size_t index, std::string& out) {
    ZipMemorySource source(zip);
    std::vector<ZipEntry> entries;
    if (ReadZipDirectory(source, entries) != ZipOpenResult::Ok || index >= entries.size()) return 0xFFFFFFFF;
    StringSink sink;
    uint32_t result = ExtractZipEntry(source, entries[index], sink);
    out = sink.bytes;
    return result;
}

TEST(ZipArchive, CorpusComesBackByteForByte) {
    struct Case {
        const char* what;
        ZipItem item;
    };
    const std::string text = MixedBytes(300000, 1);
    // After name and data an item gives the method (0 stored, 8 deflate), level, zlib strategy, a
    // flag for a UTF-8 name and a flag for a data descriptor. The sizes 65536 and 65537 sit on and
    // just past a chunk border.
    const Case cases[] = {
        {"stored", {"a.bin", MixedBytes(70000, 2), 0}},
        {"level 0", {"a.bin", text, 8, 0}},
        {"level 1", {"a.bin", text, 8, 1}},
        {"level 9", {"a.bin", text, 8, 9}},
        {"fixed codes", {"a.bin", text, 8, 6, Z_FIXED}},
        {"huffman only", {"a.bin", text, 8, 6, Z_HUFFMAN_ONLY}},
        {"run lengths", {"a.bin", std::string(200000, 'r') + text.substr(0, 5000), 8, 6, Z_RLE}},
        {"data descriptor", {"a.bin", text.substr(0, 9000), 8, 6, Z_DEFAULT_STRATEGY, false, true}},
        {"empty deflated", {"e.txt", "", 8}},
        {"empty stored", {"e.txt", "", 0}},
        {"one byte", {"o.txt", "x", 8}},
        {"one chunk exactly", {"c.bin", MixedBytes(65536, 3), 8}},
        {"one chunk and one", {"c.bin", MixedBytes(65537, 4), 0}},
        {"noise", {"n.bin", Noise(131072), 8, 9}},
    };
    for (const Case& c : cases) {
        std::string zip = BuildZip({c.item}, "comment");
        std::string out;
        EXPECT_EQ(0u, Extract(zip, 0, out)) << c.what;
        // Comparing inside EXPECT_TRUE makes a mismatch print the two sizes instead of up to
        // 300000 raw bytes.
        EXPECT_TRUE(out == c.item.data) << c.what << ": " << out.size() << " of " << c.item.data.size();
    }
}

// Archives of the zip tool itself (tests/fixtures/zip/make_zips.sh): stored,
// deflated at its best level with the incompressible file stored, and
// written into a pipe, with the sizes and CRCs in data descriptors.
TEST(ZipArchive, ZipToolArchivesComeBackByteForByte) {
    // The order matters: names are collected in directory order and compared as a list, and the
    // method lists below line up with it by position.
    const std::vector<std::string> files = {"readme.txt", "data/noise.bin", "data/mixed.bin", "Sub Folder/runs.txt",
                                            "empty.txt"};
    for (const char* archive : {"tool-stored.zip", "tool-best.zip", "tool-streamed.zip"}) {
        ZipMemorySource source(test::ReadBytes(test::FixturePath(std::string("zip/") + archive)));
        std::vector<ZipEntry> entries;
        ASSERT_EQ(ZipOpenResult::Ok, ReadZipDirectory(source, entries)) << archive;
        std::vector<std::string> seen;
        std::vector<uint16_t> methods;
        for (const ZipEntry& e : entries) {
            // This runs before directories are skipped, so folder entries must pass the name and
            // method rules as well.
            EXPECT_EQ(0u, ZipEntryRefusal(e)) << archive << " " << Ascii(e.rawName);
            if (e.directory) continue;
            // rawName keeps the forward slashes of the archive, so it serves directly as the path
            // below the fixture tree; the path member uses backslashes.
            const std::string name = Ascii(e.rawName);
            StringSink sink;
            EXPECT_EQ(0u, ExtractZipEntry(source, e, sink)) << archive << " " << name;
            const std::string expected = test::ReadBytes(test::FixturePath("zip/tree/" + name));
            EXPECT_TRUE(sink.bytes == expected) << archive << " " << name << ": " << sink.bytes.size() << " of "
                                                << expected.size();
            seen.push_back(name);
            methods.push_back(e.method);
        }
        EXPECT_EQ(files, seen) << archive;
        // -0 stores all; -9 stores the noise alone; the pipe deflates even that.
        const std::string archiveName = archive;
        const std::vector<uint16_t> expectedMethods =
            archiveName == "tool-stored.zip" ? std::vector<uint16_t>{0, 0, 0, 0, 0}
            : archiveName == "tool-best.zip" ? std::vector<uint16_t>{8, 0, 8, 8, 0}
                                             : std::vector<uint16_t>{8, 8, 8, 8, 0};
        EXPECT_EQ(expectedMethods, methods) << archive;
        const bool descriptors = archiveName == "tool-streamed.zip";
        // Bit 3 of the flags says that sizes and CRC follow the data. Folders and the empty file
        // are left out of this check.
        for (const ZipEntry& e : entries)
            if (!e.directory && e.size > 0) {
                EXPECT_EQ(descriptors, (e.flags & 0x0008) != 0) << archive;
            }
    }
}

TEST(ZipArchive, NamesDecodeAsCp437OrUtf8) {
    // In CP437 the bytes 8E 94 81 are Ä, ö and ü. The second item sets the UTF-8 flag, so C3 A4
    // and E2 82 AC must become ä and the euro sign. The third mixes both separators, which must
    // both come out as backslashes.
    std::string zip = BuildZip({{"\x8E\x94\x81.txt", "a", 0}, {"\xC3\xA4\xE2\x82\xAC.txt", "b", 0, 6, 0, true},
                                {"d\\e/f.txt", "c", 0}});
    ZipMemorySource source(zip);
    std::vector<ZipEntry> entries;
    ASSERT_EQ(ZipOpenResult::Ok, ReadZipDirectory(source, entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(std::wstring(L"\u00C4\u00F6\u00FC.txt"), entries[0].path);
    EXPECT_EQ(std::wstring(L"\u00E4\u20AC.txt"), entries[1].path);
    EXPECT_EQ(std::wstring(L"d\\e\\f.txt"), entries[2].path);
    std::wstring name;
    // In turn: a lone lead byte, a wrong continuation byte, a cut three-byte sequence, an overlong
    // slash, a surrogate, and a five-byte form. Accepting C0 AF would let a second spelling of the
    // separator through.
    for (const char* bad : {"\xC3", "\xC3\x28", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(DecodeZipName(bad, true, name)) << bad;
    // U+1F600 lies above the 16-bit range, so where wchar_t has 16 bits it takes a surrogate pair.
    EXPECT_TRUE(DecodeZipName("\xF0\x9F\x98\x80", true, name));
}

TEST(ZipArchive, UnsafeNamesAreRefused) {
    // An empty result means refusal. The rule applies to each component, not just the last:
    // Windows drops trailing dots and spaces, so "dir./x" would name another folder, and device
    // names stay reserved with an extension, as in "con.txt". A colon can mean a drive or an
    // alternate stream.
    const wchar_t* refused[] = {
        L"/abs.txt", L"\\abs.txt", L"C:x.txt", L"C:\\x.txt", L"a:b", L"../x", L"a/../../x", L"a/./x",
        L"a//x", L"./x", L"..", L".", L"", L"a\x01.txt", L"tab\t.txt", L"a<b", L"a>b", L"a\"b", L"a|b",
        L"a?b", L"a*b", L"CON", L"con.txt", L"x/NUL.inf", L"Aux", L"prn.", L"COM1.sys", L"lpt9", L"dir./x",
        L"x ", L"a/b /c", L"trail.",
    };
    for (const wchar_t* name : refused) EXPECT_EQ(L"", SafeZipPath(name, false)) << name;
    // Near misses that a looser match would wrongly refuse: COM10 has two digits, CONSOLE merely
    // begins with a device name, and the dots in "a..b" do not form a whole component.
    const wchar_t* kept[] = {L"eula.txt", L"x64/usb3hub.inf", L"COM10.txt", L"CONSOLE.txt", L"a..b",
                             L"..a", L"con_x", L".hidden", L"COM0.txt", L"lpt.txt", L"nul0"};
    for (const wchar_t* name : kept) EXPECT_NE(L"", SafeZipPath(name, false)) << name;
    // A directory name may end in one slash, which is removed. A second slash leaves an empty
    // component, and a lone slash leaves no name at all.
    EXPECT_EQ(L"x86", SafeZipPath(L"x86/", true));
    EXPECT_EQ(L"", SafeZipPath(L"x86//", true));
    EXPECT_EQ(L"", SafeZipPath(L"/", true));
}

TEST(ZipArchive, DamagedEntriesAreRefused) {
    const std::string data = MixedBytes(40000, 7);
    std::string good = BuildZip({{"a.bin", data, 8}});
    struct Case {
        const char* what;
        std::string zip;
        uint32_t code;
    };
    // Offsets in the single-entry archive: central directory at the end minus 22 minus 46+5.
    auto central = [&](std::string zip) -> size_t { return zip.size() - 22 - (46 + 5); };
    std::vector<Case> cases;
    {
        std::string z = good;
        // The edit touches the central directory only; the local header still says 8. The expected
        // code therefore holds only if the central method decides.
        z[central(z) + 10] = 12;  // method 12
        cases.push_back({"method 12", z, kZipErrorMethod});
    }
    {
        std::string z = good;
        z[central(z) + 8] |= 1;  // encrypted
        cases.push_back({"encrypted", z, kZipErrorMethod});
    }
    {
        std::string z = good;
        z[central(z) + 16] ^= 1;  // CRC
        cases.push_back({"bad CRC", z, kZipErrorData});
    }
    {
        std::string z = good;
        // 40000 is 0x9C40, so lowering the low byte from 0x40 to 0x3F declares 39999.
        z[central(z) + 24] -= 1;  // declared size one short: inflating past it
        cases.push_back({"inflates past its size", z, kZipErrorData});
    }
    {
        std::string z = good;
        // The second byte goes from 0x9C to 0x9D, which declares 40256 while the stream yields
        // 40000.
        z[central(z) + 25] += 1;  // declared size 256 larger
        cases.push_back({"shorter than declared", z, kZipErrorData});
    }
    {
        std::string z = good;
        // Only the low byte changes, so this shortens the size by 8 as long as that byte is at
        // least 8; check it when changing the data or its seed.
        z[central(z) + 20] -= 8;  // compressed size cut: the stream ends early
        cases.push_back({"cut stream", z, kZipErrorData});
    }
    {
        std::string z = good;
        // The local header takes 30 bytes and the name 5, so this hits the fifth byte of the
        // deflate stream.
        z[30 + 5 + 4] ^= 0x55;  // damaged deflate data
        cases.push_back({"damaged data", z, kZipErrorData});
    }
    {
        std::string z = good;
        z[0] = 'X';  // local header signature
        cases.push_back({"no local header", z, kZipErrorData});
    }
    {
        std::string z = BuildZip({{"a.bin", "abc", 0}});
        z[z.size() - 22 - 51 + 20] = 4;  // stored with compressed size 4 and size 3
        cases.push_back({"stored sizes differ", z, kZipErrorData});
    }
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(c.code, Extract(c.zip, 0, out)) << c.what;
        // Even a refused entry must not have written more than the real 40000 bytes, whatever size
        // it declares.
        EXPECT_LE(out.size(), data.size()) << c.what;
    }
}

TEST(ZipArchive, ContainersThatAreNotReadAreRefused) {
    std::string good = BuildZip({{"a.txt", "abc", 0}}, "note");
    ZipMemorySource whole(good);
    std::vector<ZipEntry> entries;
    EXPECT_EQ(ZipOpenResult::Ok, ReadZipDirectory(whole, entries));
    struct Case {
        const char* what;
        std::string zip;
        ZipOpenResult result;
    };
    // The 4 is the length of "note" and 22 that of the end record. The one directory entry takes
    // 46 + 5 bytes, so it starts at end - 51.
    const size_t end = good.size() - 4 - 22;
    auto with = [&](size_t at, char value) {
        std::string z = good;
        z[at] = value;
        return z;
    };
    // The comment length 9 exceeds the 4 bytes present, both count bytes at FF ask for zip64, and
    // 0x40 in the second offset byte points at least 16384 bytes in.
    const Case cases[] = {
        {"empty", "", ZipOpenResult::NotArchive},
        {"cut end record", good.substr(0, good.size() - 10), ZipOpenResult::NotArchive},
        {"comment longer than the file", with(end + 20, 9), ZipOpenResult::NotArchive},
        {"zip64 count", with(end + 10, '\xFF') .replace(end + 11, 1, "\xFF"), ZipOpenResult::Unsupported},
        {"second disk", with(end + 4, 1), ZipOpenResult::Unsupported},
        {"directory past the end", with(end + 17, 0x40), ZipOpenResult::NotArchive},
        {"directory signature", with(end - 51, 'Q'), ZipOpenResult::NotArchive},
        {"name past the directory", with(end - 51 + 28, 60), ZipOpenResult::NotArchive},
    };
    for (const Case& c : cases) {
        ZipMemorySource source(c.zip);
        entries.clear();
        EXPECT_EQ(c.result, ReadZipDirectory(source, entries)) << c.what;
    }
    // The end record is found behind the longest comment, and not beyond it.
    std::string longest = BuildZip({{"a.txt", "abc", 0}}, std::string(65535, 'c'));
    // 65535 is the largest value the 16-bit comment length can hold, so this is the farthest the
    // end record can lie from the end of the file.
    ZipMemorySource behindComment(longest);
    EXPECT_EQ(ZipOpenResult::Ok, ReadZipDirectory(behindComment, entries));
}

// Mutated archives: no crash, no accepted name that could leave the folder,
// and every accepted entry matches its CRC.
TEST(ZipArchive, SeededMutationsKeepTheInvariants) {
    const std::string base = BuildZip({{"eula.txt", MixedBytes(3000, 11), 8},
                                       {"x64/", "", 0},
                                       {"x64/a.inf", MixedBytes(900, 12), 8, 1},
                                       {"x64/a.sys", MixedBytes(2500, 13), 0},
                                       {"x86/b.cat", MixedBytes(1200, 14), 8, 9, Z_FIXED, false, true}});
    // The fixed seed makes a failing round repeatable. Adding or removing a draw changes all the
    // mutations after it.
    std::mt19937 rng(20261222);
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string zip = base;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % zip.size();
            switch (rng() % 4) {
                case 0: zip[at] = static_cast<char>(rng()); break;
                case 1: zip[at] ^= static_cast<char>(1u << (rng() % 8)); break;
                // The six bytes, NUL included, are ones that matter in names: separators, dot and
                // colon, with FF for large length fields.
                case 2: zip[at] = "\0\xFF/.\\:"[rng() % 6]; break;
                // Erasing 1 to 16 bytes shifts everything behind them, so recorded offsets no
                // longer match. Near the end, erase stops at the last byte.
                default: zip.erase(at, 1 + rng() % 16); break;
            }
            // The next edit takes a remainder by zip.size(), which must not be zero.
            if (zip.empty()) zip = "PK";
        }
        ZipMemorySource source(zip);
        std::vector<ZipEntry> entries;
        if (ReadZipDirectory(source, entries) != ZipOpenResult::Ok) continue;
        for (const ZipEntry& entry : entries) {
            StringSink sink;
            if (ExtractZipEntry(source, entry, sink) != 0) continue;
            ++accepted;
            // This must be an ASSERT, because front() below is undefined on an empty path.
            ASSERT_FALSE(entry.path.empty());
            EXPECT_EQ(entry.path, SafeZipPath(entry.rawName, entry.directory));
            EXPECT_NE(L'\\', entry.path.front());
            EXPECT_EQ(std::wstring::npos, entry.path.find(L':'));
            // The added backslashes let one search find a parent component at the start, middle or
            // end: "..\x" becomes "\..\x\", while "a..b" does not match.
            EXPECT_EQ(std::wstring::npos, (L"\\" + entry.path + L"\\").find(L"\\..\\"));
            EXPECT_EQ(entry.size, sink.bytes.size());
            // The checksum is computed afresh from the bytes in the sink, independently of the
            // extractor's own verdict.
            EXPECT_EQ(entry.crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sink.bytes.data()),
                                                             static_cast<uInt>(sink.bytes.size()))));
        }
    }
    // Without this the test would also pass if the reader refused every archive and no check above
    // ever ran.
    EXPECT_GT(accepted, 0);  // the mutations leave some entries whole
}

}  // namespace
}  // namespace qf
