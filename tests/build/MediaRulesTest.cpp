// The boot media rules that need no system: sizes, the boot files source,
// language folder names, Pressel's texts and window place, the layout check.
// Also run natively under sanitizers (tests/fuzz).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "build/MediaLayoutRules.h"
#include "core/TextCodec.h"

using namespace qf;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(MediaRules, Sizes) {
    struct Case {
        uint64_t bytes;
        uint32_t multipart;
        uint32_t bootFile;
    };
    const Case cases[] = {
        {0, 750, 600},                          // empty or unreadable tree
        {1, 750, 31},                           // one byte: one kilobyte, one megabyte
        {1024 * 1024, 750, 31},                 // exactly 1 MiB
        {1024 * 1024 + 1, 750, 32},             // a byte more: a kilobyte more, a megabyte more
        {700 * kMiB, 750, 730},                 // 700 + 50 MiB is exactly three parts
        {701 * kMiB, 1000, 731},                // a fourth part begins
        {700 * kMiB + 1, 1000, 731},
        {200 * kMiB - 1, 750, 230},
        {4000 * kMiB, 4250, 4030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MultipartMegabytes(c.bytes), c.multipart);
        EXPECT_EQ(BootFileMegabytes(c.bytes), c.bootFile);
    }
}

TEST(MediaRules, BootFilesSourceResolution) {
    struct Case {
        int configured, hostMajor, hostMinor;
        bool selected;
        int imageMajor, imageMinor, resolved;
    };
    const Case cases[] = {
        {0, 10, 0, false, 10, 0, 3},  // Windows 10 and its own WinRE
        {0, 6, 3, false, 6, 3, 2},    // 8.1 with its own 8.1 WinRE
        {0, 6, 3, false, 6, 2, 3},    // 8.1 with a Windows 8 WinRE
        {0, 6, 1, true, 6, 1, 3},     // Windows 7 with a selected WIM
        {0, 6, 1, false, 6, 1, 2},
        {0, 6, 1, false, 10, 0, 3},   // another major version
        {1, 6, 3, false, 6, 3, 1},    // configured values stay
        {2, 10, 0, false, 10, 0, 2},
        {3, 6, 3, false, 6, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.configured << " on " << c.hostMajor << "." << c.hostMinor);
        EXPECT_EQ(ResolveBootFilesSource(c.configured, c.hostMajor, c.hostMinor, c.selected, c.imageMajor,
                                         c.imageMinor),
                  c.resolved);
    }
}

TEST(MediaRules, LanguageFolderNames) {
    for (const wchar_t* name : {L"de-de", L"en-US", L"sr-latn-rs", L"zh-hans", L"zh-Hant-TW", L"pt-br"})
        EXPECT_TRUE(IsLanguageFolderName(name)) << WideToUtf8(name);
    for (const wchar_t* name : {L"my-tools", L"QF-tools", L"de-", L"de", L"d-de", L"ded-de", L"de-d", L"de-de-de-de",
                                L"de_de", L"de-de-", L"12-34", L"de-12", L"de--de", L"QFData", L"sources"})
        EXPECT_FALSE(IsLanguageFolderName(name)) << WideToUtf8(name);
}

TEST(MediaRules, PresselTextsAndWindowPlace) {
    EXPECT_EQ(PresselProductText(L"QFWinRE", 3), L"QFWinRE with Corvane V3");
    EXPECT_EQ(PresselProductText(L"QFWinPE", 2), L"QFWinPE with Corvane V2");
    EXPECT_EQ(PresselProductText(L"QFWinPE", 4), L"QFWinPE with Corvane V2");
    EXPECT_EQ(PresselProductText(std::wstring(120, L'x'), 3).size(), 99u);
    EXPECT_EQ(PresselWindowTitle(L"QFWinRE", 0), L"Pressel - QFWinRE with Corvane V2");
    // The characters backslash and n, not line breaks.
    EXPECT_EQ(PresselWelcomeText(L"A.", L"B.", L"C"), L"A.\\n\\nB.\\n\\nC");

    const ScreenRect main{100, 50, 701, 451};  // 601 x 401
    struct Case {
        ScreenRect window;
        bool overlaps;
        ScreenRect centred;
    };
    const Case cases[] = {
        {{900, 600, 1201, 801}, false, {250, 150, 551, 351}},  // odd sizes: integer halves
        {{701, 50, 800, 100}, false, {351, 225, 450, 275}},     // touching the right edge is apart
        {{700, 450, 800, 500}, true, {350, 225, 450, 275}},     // one shared pixel
        {{0, 0, 2000, 2000}, true, {-600, -750, 1400, 1250}},   // around the main window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectsOverlap(c.window, main), c.overlaps) << c.window.left;
        EXPECT_EQ(RectsOverlap(main, c.window), c.overlaps) << c.window.left;
        const ScreenRect r = CentreOn(c.window, main);
        EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int32_t>{c.centred.left, c.centred.top, c.centred.right, c.centred.bottom}));
    }
}

TEST(MediaRules, LayoutCheck) {
    const std::wstring prog = L"C:\\QF";
    const std::vector<std::wstring> all = {L"C:\\QF\\ISO\\Boot\\BCD", L"C:\\QF\\ISO\\Boot\\boot.sdi",
                                           L"C:\\QF\\etfsboot.com", L"C:\\QF\\ISO\\bootmgr",
                                           L"C:\\QF\\efisys.bin", L"C:\\QF\\ISO\\efi\\microsoft\\boot\\BCD",
                                           L"C:\\QF\\ISO\\bootmgr.efi"};
    const std::wstring loaders = L"C:\\QF\\ISO\\efi\\boot\\boot*.efi";
    struct Case {
        const char* name;
        std::set<std::wstring> absent;
        bool efi;
        bool loader;
        std::vector<std::wstring> missing;
        bool boot, cd;
    };
    const Case cases[] = {
        {"complete with EFI", {}, true, true, {}, false, false},
        {"complete without EFI", {}, false, false, {}, false, false},
        {"CD sector only", {all[2]}, true, true, {all[2]}, false, true},
        {"boot and CD", {all[2], all[1]}, true, true, {all[1], all[2]}, true, true},
        {"EFI files not looked at without efi", {all[4], all[5], all[6]}, false, false, {}, false, false},
        {"EFI files in order, the pattern last", {all[6], all[4]}, true, false, {all[4], all[6], loaders}, true,
         false},
        {"everything", {all.begin(), all.end()}, true, false, {all[0], all[1], all[2], all[3], all[4], all[5],
                                                               all[6], loaders}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> patternsAsked;
        const LayoutCheck check = CheckLayout(
            prog, [&](const std::wstring& p) { return !c.absent.count(p); },
            [&](const std::wstring& p) { return c.efi && p == L"C:\\QF\\ISO\\efi"; },
            [&](const std::wstring& p) {
                patternsAsked.push_back(p);
                return c.loader;
            });
        EXPECT_EQ(check.missing, c.missing);
        EXPECT_EQ(check.bootFileMissing, c.boot);
        EXPECT_EQ(check.cdFileMissing, c.cd);
        EXPECT_EQ(patternsAsked, c.efi ? std::vector<std::wstring>{loaders} : std::vector<std::wstring>{});
    }
}

}  // namespace
