// Numbered texts and the language library, with the real German library
// copied beside this test program under this program's name.
#include <gtest/gtest.h>

#include <vector>

#include "core/ResourceText.h"
#include "res/TextIds.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

std::vector<std::wstring> attempts;
HMODULE RecordingLoader(const wchar_t* path) {
    attempts.push_back(path);
    return ::LoadLibraryW(path);
}

std::wstring Here(const std::wstring& name) { return qf::test::ExeFolder() + L"\\" + name; }

// The German library under this program's base name, so that the library
// paths derived from this test program find it.
class LanguageLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        attempts.clear();
        wchar_t module[MAX_PATH];
        std::wstring path(module, ::GetModuleFileNameW(nullptr, module, MAX_PATH));
        base_ = path.substr(path.find_last_of(L'\\') + 1);
        base_ = base_.substr(0, base_.rfind(L'.'));
        german_ = Here(L"Language\\" + base_ + L"_de.dll");
        lang_ = Here(base_ + L"_lang.dll");
        ASSERT_TRUE(qf::test::Exists(german_)) << "the build copies the German library there";
        ResourceText::SelectAtStartup(L"en", RecordingLoader);
        attempts.clear();
    }
    void TearDown() override {
        // Switching languages frees whatever library is in use, so that the
        // copy beside the program can be deleted before the next test.
        ResourceText::SelectLanguage(L"de");
        ResourceText::SelectLanguage(L"en");
        EXPECT_TRUE(!qf::test::Exists(lang_) || ::DeleteFileW(lang_.c_str()));
    }
    std::wstring base_, german_, lang_;
};

}  // namespace

TEST_F(LanguageLibraries, ProgramTextsWithoutALibrary) {
    EXPECT_STREQ(ResourceText::Load(IDS_PROGRAM_NAME).Wide(), L"QFWinPE/RE Builder");
    EXPECT_STREQ(ResourceText::Load(IDS_FMT_MISSING_FILE).Wide(), L"Missing file: %s");
    EXPECT_TRUE(ResourceText::Load(1093).IsEmpty());  // a number no module holds
    EXPECT_STREQ(ResourceText::Load(1093).Wide(), L"");
}

TEST_F(LanguageLibraries, EnglishOrUnknownLocaleTriesOnlyTheLangLibrary) {
    for (const wchar_t* locale : {L"en", L"xx", L""}) {
        attempts.clear();
        EXPECT_FALSE(ResourceText::SelectAtStartup(locale, RecordingLoader));
        EXPECT_EQ(attempts, std::vector<std::wstring>{lang_}) << locale;
        EXPECT_EQ(ResourceText::CurrentLanguage(), 0);
        EXPECT_EQ(::GetLastError(), 0u);
    }
}

TEST_F(LanguageLibraries, GermanLocaleLoadsTheGermanLibraryWithFallback) {
    EXPECT_TRUE(ResourceText::SelectAtStartup(L"de", RecordingLoader));
    EXPECT_EQ(attempts, (std::vector<std::wstring>{lang_, german_}));
    EXPECT_EQ(ResourceText::CurrentLanguage(), 4);
    EXPECT_NE(ResourceText::TextModule(), ResourceText::ProgramModule());
    EXPECT_STREQ(ResourceText::Load(IDS_FMT_MISSING_FILE).Wide(), L"Fehlende Datei: %s");
    // Texts the library lacks come from the program.
    EXPECT_STREQ(ResourceText::Load(IDS_PROGRAM_NAME).Wide(), L"QFWinPE/RE Builder");
}

TEST_F(LanguageLibraries, LangLibraryWinsOverTheLocale) {
    ASSERT_TRUE(::CopyFileW(german_.c_str(), lang_.c_str(), FALSE));
    EXPECT_TRUE(ResourceText::SelectAtStartup(L"fr", RecordingLoader));
    EXPECT_EQ(attempts, std::vector<std::wstring>{lang_});
    EXPECT_EQ(ResourceText::CurrentLanguage(), 5);
    EXPECT_STREQ(ResourceText::Load(IDS_FMT_MISSING_FILE).Wide(), L"Fehlende Datei: %s");
}

TEST_F(LanguageLibraries, SelectionByCode) {
    EXPECT_TRUE(ResourceText::SelectLanguage(L"DE", RecordingLoader));
    EXPECT_EQ(ResourceText::CurrentLanguage(), 4);
    EXPECT_STREQ(ResourceText::Load(IDS_INITIALIZING).Wide(), L"Initialisierung");
    HMODULE german = ResourceText::TextModule();

    attempts.clear();
    EXPECT_TRUE(ResourceText::SelectLanguage(L"de", RecordingLoader));  // already current: nothing loaded
    EXPECT_TRUE(attempts.empty());

    EXPECT_FALSE(ResourceText::SelectLanguage(L"xx", RecordingLoader));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ResourceText::TextModule(), german);

    EXPECT_FALSE(ResourceText::SelectLanguage(L"fr", RecordingLoader));  // no French library
    EXPECT_EQ(ResourceText::TextModule(), german);
    EXPECT_EQ(ResourceText::CurrentLanguage(), 4);

    EXPECT_TRUE(ResourceText::SelectLanguage(L"en", RecordingLoader));
    EXPECT_EQ(ResourceText::TextModule(), ResourceText::ProgramModule());
    EXPECT_STREQ(ResourceText::Load(IDS_INITIALIZING).Wide(), L"Initializing");
    // The library was freed when English took over.
    EXPECT_EQ(::GetModuleHandleW(german_.c_str()), nullptr);
}

TEST_F(LanguageLibraries, ListTextsBecomeNulSeparatedItems) {
    // IDS_TEST_LIST is "first\x01second" in the test program's own table.
    TextString list = ResourceText::Load(1090);
    ASSERT_EQ(list.Length(), 12);
    EXPECT_EQ(std::wstring(list.Wide(), 12), std::wstring(L"first\0second", 12));
}
