// The USB 3 download's rules, the CryptoAPI digest and the extraction into a
// folder on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "core/FileTree.h"
#include "drivers/Usb3Digest.h"
#include "drivers/Usb3DownloadRules.h"
#include "drivers/ZipItems.h"
#include "drivers/ZipTestArchive.h"
#include "ui/LicenceDialog.h"
#include "ui/LicenceRules.h"
#include "support/TestFiles.h"

namespace qf {
namespace {

using test::BuildZip;
using test::MixedBytes;
using test::TempDir;

// The http address keeps the port and path of the site, while the ftp address keeps the host
// alone. An https site gives an http address, a site without a scheme is accepted, and one without
// a host gives two empty strings.
TEST(Usb3Rules, AddressesComeFromTheWebSite) {
    struct Case {
        const wchar_t* site;
        const wchar_t* http;
        const wchar_t* ftp;
    } cases[] = {
        {L"https://www.quillfen.example/", L"http://www.quillfen.example/downloads/thirdparty/Win7PEUSB3.zip",
         L"ftp://www.quillfen.example/thirdparty/Win7PEUSB3.zip"},
        {L"http://127.0.0.1:8123/", L"http://127.0.0.1:8123/downloads/thirdparty/Win7PEUSB3.zip",
         L"ftp://127.0.0.1/thirdparty/Win7PEUSB3.zip"},
        {L"https://host.example/sub/dir", L"http://host.example/sub/dir/downloads/thirdparty/Win7PEUSB3.zip",
         L"ftp://host.example/thirdparty/Win7PEUSB3.zip"},
        {L"host.example", L"http://host.example/downloads/thirdparty/Win7PEUSB3.zip",
         L"ftp://host.example/thirdparty/Win7PEUSB3.zip"},
        {L"https:///path/", L"", L""},
        {L"", L"", L""},
        {L"http://:80/", L"", L""},
    };
    for (const Case& c : cases) {
        Usb3Addresses a = Usb3AddressesFor(c.site);
        EXPECT_EQ(c.http, a.http) << c.site;
        EXPECT_EQ(c.ftp, a.ftp) << c.site;
    }
}

// NormalDigest turns accepted text into lower case and anything else into an empty string, which
// DigestMatches must then refuse.
TEST(Usb3Rules, OnlySixtyFourHexDigitsMakeADigest) {
    const std::wstring upper(L"C03BA1C738E7413D6711AFD008F7E9F0385C71325F945B5AF327FE1B7CF92345");
    const std::string lower("c03ba1c738e7413d6711afd008f7e9f0385c71325f945b5af327fe1b7cf92345");
    EXPECT_EQ(lower, NormalDigest(upper));
    EXPECT_TRUE(DigestMatches(NormalDigest(upper), lower));
    EXPECT_TRUE(DigestMatches(NormalDigest(upper), "C03BA1C738E7413D6711AFD008F7E9F0385C71325F945B5AF327FE1B7CF92345"));
    // Changes only the last of the 64 digits, from 5 to 4, so a comparison that stops early would
    // be caught.
    EXPECT_FALSE(DigestMatches(NormalDigest(upper), std::string(lower).replace(63, 1, "4")));
    // In order: 63 digits, 65 digits, a letter that is no hex digit, a leading space, and nothing.
    for (const std::wstring& bad : {upper.substr(1), upper + L"0", std::wstring(upper).replace(10, 1, L"g"),
                                    std::wstring(upper).replace(0, 1, L" "), std::wstring()}) {
        EXPECT_EQ("", NormalDigest(bad)) << bad;
        EXPECT_FALSE(DigestMatches(NormalDigest(bad), lower));
    }
    // Two empty strings are equal but still no match; otherwise a digest that could not be read
    // would pass against an absent one.
    EXPECT_FALSE(DigestMatches("", ""));
}

// The position is a percentage cut down to a whole number: 1024 of 1000 gives 102, so it is not
// held at 100. An unknown size of 0 gives 0 and no division.
TEST(Usb3Rules, PositionIsSinglePrecisionInThatOrder) {
    struct Case {
        uint64_t received, size;
        int32_t position;
    } cases[] = {
        {5725297, kUsb3AssumedSize, 49}, {5725298, kUsb3AssumedSize, 50}, {11450594, kUsb3AssumedSize, 99},
        {kUsb3AssumedSize, kUsb3AssumedSize, 100}, {0, 1000, 0}, {1024, 1000, 102}, {1, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.position, DownloadPosition(c.received, c.size)) << c.received;
}

// 0 stands for no usable length. Spaces around the number are allowed; a sign, trailing letters
// and a hex prefix are not. The twenty nines exceed 64 bits and must give 0 too, not a wrapped
// value.
TEST(Usb3Rules, ContentLengthIsAPositiveDecimal) {
    struct Case {
        const wchar_t* text;
        uint64_t value;
    } cases[] = {{L"414467", 414467}, {L" 12 ", 12}, {L"0", 0}, {L"", 0}, {L"-5", 0}, {L"12a", 0},
                 {L"0x10", 0}, {L"99999999999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.value, ParseContentLength(c.text)) << c.text;
}

// Cancelling outranks a failure, and a failure outranks a declined licence. Declined returns code
// 0 like Complete, so the code alone does not tell those two apart.
TEST(Usb3Rules, FinalOutcomeFollowsItsPrecedence) {
    struct Case {
        bool cancelled, failed, declined;
        Usb3Outcome outcome;
        int32_t code;
    } cases[] = {
        {true, true, true, Usb3Outcome::Cancelled, 1}, {true, false, false, Usb3Outcome::Cancelled, 1},
        {false, true, true, Usb3Outcome::Failed, 2},   {false, true, false, Usb3Outcome::Failed, 2},
        {false, false, true, Usb3Outcome::Declined, 0}, {false, false, false, Usb3Outcome::Complete, 0},
    };
    for (const Case& c : cases) {
        Usb3Outcome o = Usb3FinalOutcome(c.cancelled, c.failed, c.declined);
        EXPECT_EQ(c.outcome, o);
        EXPECT_EQ(c.code, Usb3ResultCode(o));
    }
}

// Each CR LF counts as one character, and a text needs more than 25 of them: 24 x and a line end
// make 25 and are refused, 25 x make 26 and pass.
TEST(Usb3Rules, LicenceTextCountsBytesAfterTextModeReading) {
    std::string text;
    EXPECT_FALSE(LicenceText(std::string(23, 'x') + "\r\n", text));      // 25 bytes, 24 read
    EXPECT_FALSE(LicenceText(std::string(24, 'x') + "\r\n", text));      // 26 bytes, 25 read
    EXPECT_TRUE(LicenceText(std::string(25, 'x') + "\r\n", text));       // 26 read
    EXPECT_EQ(std::string(25, 'x') + "\n", text);
    EXPECT_TRUE(LicenceText(std::string(30, 'x') + "\r\r\n\r", text));  // a lone CR stays
    // Of the input CR CR LF CR, only the pair in the middle shrinks to LF; the CR before it and
    // the one at the end remain.
    EXPECT_EQ(std::string(30, 'x') + "\r\n\r", text);
    EXPECT_FALSE(LicenceText("", text));
    std::string longText;
    for (int i = 0; i < 8000; ++i) longText += "12345678\r\n";  // 80,000 bytes, 72,000 read
    ASSERT_TRUE(LicenceText(longText, text));
    // The 72,000 characters are cut to the limit; a text that is too long is not refused.
    EXPECT_EQ(kLicenceLimit, text.size());
    EXPECT_EQ(std::string("12345678\n"), text.substr(0, 9));
}

TEST(Usb3Licence, LoadingTheExtractedFile) {
    TempDir dir;
    std::string text;
    EXPECT_FALSE(LoadLicenceText(dir.Path(), text));  // no folder, no file
    const std::wstring folder = dir.File(L"Drivers_Win7PEUSB3");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    struct Case {
        std::string bytes;
        bool loaded;
        size_t length;
    } cases[] = {
        {std::string(23, 'a') + "\r\n", false, 0},
        {std::string(24, 'a') + "\r\n", false, 0},
        {std::string(25, 'a') + "\r\n", true, 26},
        {"Copyright \xA9 2016\r\n" + std::string(70000, 'b'), true, kLicenceLimit},
    };
    for (const Case& c : cases) {
        test::WriteBytes(folder + L"\\eula.txt", c.bytes);
        // A refused file is expected to give length 0, so the text of the row before must not be
        // left in the variable.
        text.clear();
        EXPECT_EQ(c.loaded, LoadLicenceText(dir.Path(), text)) << c.bytes.size();
        EXPECT_EQ(c.length, text.size()) << c.bytes.size();
    }
    // Checks the text of the last row. The byte A9 comes through unconverted; the first line with
    // its LF is 17 bytes long, so three b follow.
    EXPECT_EQ("Copyright \xA9 2016\nbbb", text.substr(0, 20));
}

// Follows the dialog's state through pure functions: each LicenceChosen takes the view before it.
// OK becomes available only after accepting a text that could be shown, and declining takes it
// away again.
TEST(Usb3Licence, DialogStates) {
    LicenceView none = LicenceOpened(false);
    EXPECT_FALSE(none.acceptEnabled);
    EXPECT_FALSE(none.okEnabled);
    EXPECT_TRUE(none.declineChecked);
    // Without a licence text a choice of accept changes nothing, so OK cannot be reached this way.
    EXPECT_FALSE(LicenceChosen(none, true).okEnabled);  // ACCEPT is greyed
    LicenceView shown = LicenceOpened(true);
    EXPECT_TRUE(shown.acceptEnabled);
    EXPECT_FALSE(shown.okEnabled);
    EXPECT_TRUE(shown.declineChecked);
    LicenceView accepted = LicenceChosen(shown, true);
    EXPECT_TRUE(accepted.okEnabled);
    EXPECT_FALSE(accepted.declineChecked);
    LicenceView declined = LicenceChosen(accepted, false);
    EXPECT_FALSE(declined.okEnabled);
    EXPECT_TRUE(declined.declineChecked);
    EXPECT_EQ(2, LicenceReply(true, true));
    EXPECT_EQ(1, LicenceReply(true, false));
    EXPECT_EQ(1, LicenceReply(false, true));
}

// The expected values are the well-known SHA-256 results for the empty message, for "abc" and for
// a million times the letter a.
TEST(Usb3Digest, Sha256OfBytesAndFiles) {
    std::string hex;
    DWORD error = 0;
    ASSERT_TRUE(Sha256OfBytes("", hex, error));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", hex);
    ASSERT_TRUE(Sha256OfBytes("abc", hex, error));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", hex);
    TempDir dir;
    test::WriteBytes(dir.File(L"million"), std::string(1000000, 'a'));
    ASSERT_TRUE(Sha256OfFile(dir.File(L"million"), hex, error));
    EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", hex);
    // Past a chunk boundary: the file read in pieces equals the bytes at once.
    const std::string odd = MixedBytes(1000003, 3);
    // 1,000,003 bytes is no round number, so the last piece read from the file is a short one.
    test::WriteBytes(dir.File(L"odd"), odd);
    std::string once;
    ASSERT_TRUE(Sha256OfBytes(odd, once, error));
    ASSERT_TRUE(Sha256OfFile(dir.File(L"odd"), hex, error));
    EXPECT_EQ(once, hex);
    test::WriteBytes(dir.File(L"empty"), "");
    ASSERT_TRUE(Sha256OfFile(dir.File(L"empty"), hex, error));
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", hex);
    // Cleared first, so that a value other than 0 after the call can come only from the attempt to
    // read a folder as a file.
    error = 0;
    EXPECT_FALSE(Sha256OfFile(dir.Path(), hex, error));
    EXPECT_NE(0u, error);
    EXPECT_FALSE(Sha256OfFile(dir.File(L"missing"), hex, error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
}

// Every file below folder as "relative path=bytes" lines, sorted.
std::string Tree(const std::wstring& folder, const std::wstring& prefix = L"") {
    // A folder gives its name with a slash, followed by its content; a file gives name, size and
    // first eight bytes, such as old.txt=3:old. One string comparison thus covers names, sizes and
    // the start of the content.
    std::string out;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    std::vector<std::wstring> names;
    do {
        std::wstring name = data.cFileName;
        // Without leaving out these two entries the recursion would enter the same folder again
        // and not end.
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    // The order of FindNextFileW depends on the file system, so the names are sorted to make the
    // text comparable.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        std::wstring path = folder + L"\\" + name;
        std::string rel(prefix.begin(), prefix.end());
        // Narrows each character by itself, which is enough for the ASCII names used here.
        rel += std::string(name.begin(), name.end());
        if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            out += rel + "/\n" + Tree(path, prefix + name + L"/");
        else
            out += rel + "=" + std::to_string(test::ReadBytes(path).size()) + ":" + test::ReadBytes(path).substr(0, 8) + "\n";
    }
    return out;
}

TEST(ExtractZipItems, WholeArchiveTakesThePlaceOfTheFolder) {
    TempDir dir;
    const std::string eula = "Licence\r\nagreement text.\r\n";
    const std::string inf = MixedBytes(5000, 21), sys = MixedBytes(70000, 22);
    // The third value of an entry is its ZIP method, 8 for deflated and 0 for stored. "x64/" is a
    // folder entry, while x86/deep has none and must be made for its file.
    test::WriteBytes(dir.File(L"a.zip"), BuildZip({{"eula.txt", eula, 8},
                                                   {"x64/", "", 0},
                                                   {"x64/usb3hub.inf", inf, 8, 9},
                                                   {"x86/deep/usb3hub.sys", sys, 0}}));
    const std::wstring dest = dir.File(L"Drivers");
    ::CreateDirectoryW(dest.c_str(), nullptr);
    test::WriteBytes(dest + L"\\old.txt", "old");
    // An empty item name asks for the whole archive. The new tree replaces the folder, which is
    // why old.txt has to be gone afterwards.
    ASSERT_TRUE(ExtractZipItems(dir.File(L"a.zip"), dest, L""));
    EXPECT_EQ(eula, test::ReadBytes(dest + L"\\eula.txt"));
    EXPECT_EQ(inf, test::ReadBytes(dest + L"\\x64\\usb3hub.inf"));
    EXPECT_EQ(sys, test::ReadBytes(dest + L"\\x86\\deep\\usb3hub.sys"));
    EXPECT_FALSE(test::Exists(dest + L"\\old.txt"));
    EXPECT_FALSE(test::Exists(dest + L".partial"));
    EXPECT_EQ(std::string::npos, Tree(dir.Path()).find(".partial"));

    // One item: beside what is there, through item.partial.
    DeleteTree(dest);
    ::CreateDirectoryW(dest.c_str(), nullptr);
    test::WriteBytes(dest + L"\\keep.txt", "keep");
    // The item is found without regard to case but written under the archive's own name, eula.txt,
    // and keep.txt beside it survives.
    ASSERT_TRUE(ExtractZipItems(dir.File(L"a.zip"), dest, L"EULA.TXT"));
    EXPECT_EQ(eula, test::ReadBytes(dest + L"\\eula.txt"));
    EXPECT_EQ("eula.txt=" + std::to_string(eula.size()) + ":" + eula.substr(0, 8) + "\nkeep.txt=4:keep\n", Tree(dest));
}

TEST(ExtractZipItems, FailuresLeaveTheFolderAsItWas) {
    TempDir dir;
    const std::wstring dest = dir.File(L"Drivers");
    const std::string good = BuildZip({{"eula.txt", "text", 8}, {"x64/a.inf", MixedBytes(3000, 1), 8}});
    std::string badCrc = good;
    // Counts back from the end: 22 bytes of end record, then the last directory entry with 46
    // fixed bytes and the 9 of "x64/a.inf". The CRC is at offset 16 of that entry. The first entry
    // remains good, so the failure comes after one file could be extracted.
    badCrc[badCrc.size() - 22 - (46 + 9) + 16] ^= 1;  // the second entry's CRC
    // Besides damaged data, the rows hold names that would lead out of the folder or to a device:
    // a parent step, a drive and con.inf. One such entry fails the whole archive, including its
    // good eula.txt.
    struct Case {
        const char* what;
        std::string zip;
        const wchar_t* item;
    } cases[] = {
        {"bad CRC", badCrc, L""},
        {"dot dot", BuildZip({{"eula.txt", "text", 0}, {"../x", "outside", 0}}), L""},
        {"drive", BuildZip({{"C:/x", "outside", 0}}), L""},
        {"device", BuildZip({{"x64/con.inf", "device", 0}}), L""},
        {"method 12", [] {
             std::string z = BuildZip({{"eula.txt", "text", 0}});
             // Offset 10 of a directory entry holds the method; the name eula.txt accounts for the
             // 8.
             z[z.size() - 22 - (46 + 8) + 10] = 12;
             return z;
         }(), L""},
        {"not an archive", "this is no zip file at all", L""},
        {"item missing", good, L"license.txt"},
        {"item bad CRC", [] {
             std::string z = BuildZip({{"eula.txt", "text", 8}});
             z[z.size() - 22 - (46 + 8) + 16] ^= 1;
             return z;
         }(), L"eula.txt"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh folder with one known file, so a row that goes wrong does
        // not affect the next.
        DeleteTree(dest);
        ::CreateDirectoryW(dest.c_str(), nullptr);
        test::WriteBytes(dest + L"\\old.txt", "old");
        test::WriteBytes(dir.File(L"a.zip"), c.zip);
        EXPECT_FALSE(ExtractZipItems(dir.File(L"a.zip"), dest, c.item)) << c.what;
        EXPECT_EQ("old.txt=3:old\n", Tree(dest)) << c.what;
        // Looks at the parent folder as well: a temporary folder or file left beside Drivers would
        // show up as an extra line.
        EXPECT_EQ("Drivers/\nDrivers/old.txt=3:old\na.zip=" + std::to_string(c.zip.size()) + ":" + c.zip.substr(0, 8) + "\n",
                  Tree(dir.Path()))
            << c.what;
    }
    EXPECT_FALSE(ExtractZipItems(dir.File(L"missing.zip"), dest, L""));
    EXPECT_EQ("old.txt=3:old\n", Tree(dest));
}

}  // namespace
}  // namespace qf
