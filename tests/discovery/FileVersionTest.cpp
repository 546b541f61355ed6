#include <gtest/gtest.h>

#include <map>

#include "discovery/FileVersion.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

// The version resources built for these tests (simhost/programs).
std::wstring VersionFixture(const wchar_t* name) {
    std::wstring path = L"Z:";
    for (char c : std::string(QF_VERSION_FIXTURE_DIR)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path + L"\\" + name;
}

}  // namespace

TEST(CompareVersions, AnyComponentsFromTheEnd) {
    struct Case {
        int r[4];
        int c[4];
        int expected;
    } cases[] = {
        {{1, 27, -1, -1}, {1, 27, 0, 5}, 0},
        {{1, 27, -1, -1}, {1, 26, 9, 9}, -1},
        {{1, 27, -1, -1}, {1, 28, 0, 0}, 1},
        {{1, 27, -1, -1}, {2, 0, 0, 0}, 1},
        {{3, 0, 50, -1}, {3, 0, 50, 7}, 0},
        {{3, 0, 50, -1}, {3, 0, 49, 999}, -1},
        {{3, 0, 50, -1}, {3, 0, 62, 3}, 1},
        {{3, 0, 50, 0}, {3, 0, 50, 0}, 0},
        {{3, 0, 50, 0}, {3, 0, 50, 1}, 1},
        // "Any" works only from the end: a negative build before a real
        // revision is compared as it is, so every candidate is newer.
        {{1, 2, -1, 5}, {1, 2, 0, 5}, 1},
        // The major version is never "any".
        {{-1, -1, -1, -1}, {0, 0, 0, 0}, 1},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {{10, 0, 17763, 1}, {10, 0, 17762, 9999}, -1},
    };
    for (const Case& k : cases) {
        FileVersion r = VersionOf(k.r[0], k.r[1], k.r[2], k.r[3]);
        FileVersion c = VersionOf(k.c[0], k.c[1], k.c[2], k.c[3]);
        EXPECT_EQ(CompareVersions(r, c), k.expected)
            << k.r[0] << "." << k.r[1] << "." << k.r[2] << "." << k.r[3] << " vs " << k.c[0] << "." << k.c[1] << "."
            << k.c[2] << "." << k.c[3];
    }
}

TEST(FileVersionText, ProductVersionElseTheFourNumbers) {
    FileVersion v = VersionOf(3, 0, 62, 3);
    EXPECT_EQ(FileVersionText(v), L"3.0.62.3");
    v.productVersion = L"3.62";
    EXPECT_EQ(FileVersionText(v), L"3.62");
    EXPECT_EQ(FileVersionText(FileVersion{}), L"0.0.0.0");
}

TEST(FindProductVersion, SearchesTheTranslationsInOrder) {
    const std::vector<VersionTranslation> two{{0x0407, 0x04e4}, {0x0409, 0x04b0}};
    struct Case {
        const char* name;
        std::map<std::wstring, std::wstring> values;
        std::wstring expected;
    } cases[] = {
        {"only the second has it",
         {{L"\\StringFileInfo\\040904b0\\ProductVersion", L"7.1 beta"}}, L"7.1 beta"},
        {"the first is empty",
         {{L"\\StringFileInfo\\040704e4\\ProductVersion", L""}, {L"\\StringFileInfo\\040904b0\\ProductVersion", L"2.0"}},
         L"2.0"},
        {"the first wins",
         {{L"\\StringFileInfo\\040704e4\\ProductVersion", L"1.0 de"}, {L"\\StringFileInfo\\040904b0\\ProductVersion", L"1.0"}},
         L"1.0 de"},
        {"none has it", {}, L""},
    };
    for (const Case& k : cases) {
        std::vector<std::wstring> asked;
        std::wstring found = FindProductVersion(two, [&](const std::wstring& key) -> std::optional<std::wstring> {
            asked.push_back(key);
            auto it = k.values.find(key);
            if (it == k.values.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(found, k.expected) << k.name;
        EXPECT_EQ(asked.front(), L"\\StringFileInfo\\040704e4\\ProductVersion") << k.name;
    }
    EXPECT_EQ(FindProductVersion({}, [](const std::wstring&) { return std::optional<std::wstring>(L"x"); }), L"");
}

TEST(ProductVersionKey, LowerCaseHex) {
    EXPECT_EQ(ProductVersionKey({0x0C0A, 0x04E4}), L"\\StringFileInfo\\0c0a04e4\\ProductVersion");
}

TEST(ReadFileVersion, StatusOfEachKindOfFile) {
    qf::test::TempDir dir;
    qf::test::WriteBytes(dir.File(L"notes.txt"), "no version here");
    FileVersion v = VersionOf(9, 9, 9, 9);
    v.productVersion = L"stale";

    EXPECT_FALSE(ReadFileVersion(L"", v, true));
    EXPECT_EQ(v.status, kVersionNotLooked);
    EXPECT_EQ(v.major, 0);
    EXPECT_EQ(v.productVersion, L"");

    EXPECT_FALSE(ReadFileVersion(dir.File(L"missing.exe"), v, true));
    EXPECT_EQ(v.status, kVersionFileMissing);

    for (const std::wstring& path : {dir.File(L"notes.txt"), VersionFixture(L"no_version.dll")}) {
        v = VersionOf(9, 9, 9, 9);
        EXPECT_FALSE(ReadFileVersion(path, v, true));
        EXPECT_EQ(v.status, kVersionNoResource);
        EXPECT_EQ(CompareVersions(VersionOf(0, 0, 0, 1), v), -1) << "older than any real minimum";
        EXPECT_EQ(FileVersionText(v), L"0.0.0.0");
    }
}

TEST(ReadFileVersion, NumbersAndProductVersionOfRealResources) {
    struct Case {
        const wchar_t* file;
        bool withProduct;
        int numbers[4];
        const wchar_t* product;
    } cases[] = {
        {L"plain.exe", true, {3, 0, 62, 3}, L"3.62"},
        {L"plain.exe", false, {3, 0, 62, 3}, L""},
        {L"two_translations.dll", true, {7, 1, 20, 3}, L"7.1 beta"},
        {L"empty_first.dll", true, {2, 0, 0, 0}, L"2.0 final"},
        {L"no_product.dll", true, {1, 2, 3, 4}, L""},
    };
    for (const Case& k : cases) {
        FileVersion v;
        ASSERT_TRUE(ReadFileVersion(VersionFixture(k.file), v, k.withProduct)) << k.file;
        EXPECT_EQ(v.status, kVersionRead);
        EXPECT_EQ(v.major, k.numbers[0]) << k.file;
        EXPECT_EQ(v.minor, k.numbers[1]) << k.file;
        EXPECT_EQ(v.build, k.numbers[2]) << k.file;
        EXPECT_EQ(v.revision, k.numbers[3]) << k.file;
        EXPECT_EQ(v.productVersion, k.product) << k.file;
    }
    FileVersion v;
    ASSERT_TRUE(ReadFileVersion(VersionFixture(L"no_product.dll"), v, true));
    EXPECT_EQ(FileVersionText(v), L"1.2.3.4");
}
