#include <gtest/gtest.h>

#include <set>

#include "build/PackageRules.h"
#include "discovery/DeploymentKit.h"

using namespace qf;

namespace {

PathTest ExistsIn(std::set<std::wstring> paths) {
    return [paths](const std::wstring& path) { return paths.count(path) != 0; };
}

TEST(PackageRules, AddByNameCutsAtCabAndAddsLanguageFileWhenPresent) {
    struct Case {
        const wchar_t* name;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"WinPE-Scripting.CAB", {L"K\\WinPE-Scripting.cab", L"K\\de-de\\WinPE-Scripting_de-de.cab"}},
        {L"WinPE-WMI", {L"K\\WinPE-WMI.cab"}},  // no language file
        {L"WinPE-X.cab.old.Cab", {L"K\\WinPE-X.cab"}},
        {L"Other.CaBinet", {L"K\\Other.cab"}},
    };
    const PathTest exists = ExistsIn({L"K\\de-de\\WinPE-Scripting_de-de.cab", L"K\\de-de\\WinPE-X_de-de.cab.x"});
    for (const Case& c : cases) {
        PackageList list;
        AddPackageByName(list, L"K", L"de-de", c.name, exists);
        EXPECT_EQ(list.Paths(), c.expected) << c.name;
    }
}

TEST(PackageRules, SamePackageTwiceInOtherCaseIsListedOnce) {
    PackageList list;
    const PathTest exists = ExistsIn({L"K\\en-us\\WinPE-WMI_en-us.cab"});
    AddPackageByName(list, L"K", L"en-us", L"WinPE-WMI", exists);
    AddPackageByName(list, L"K", L"en-us", L"winpe-wmi.CAB", ExistsIn({L"K\\en-us\\winpe-wmi_en-us.cab"}));
    EXPECT_EQ(list.Paths(), (std::vector<std::wstring>{L"K\\WinPE-WMI.cab", L"K\\en-us\\WinPE-WMI_en-us.cab"}));
}

TEST(PackageRules, PackageFileLines) {
    const std::string file =
        "\xEF\xBB\xBFWinPE-Scripting.CAB\r\n"  // signature skipped
        "123456\r\n"                           // six characters: too short
        "1234567\n"
        ";WinPE-Commented\r\n"
        ":WinPE-Labelled\r\n"
        "\r\n"
        "WinPE-\xC3\x9C" "ber\r\r\n"  // UTF-8 beyond ASCII, extra CR
        "WinPE-Last";                  // no line end
    EXPECT_EQ(PackageFileNames(file), (std::vector<std::wstring>{L"WinPE-Scripting.CAB", L"1234567",
                                                                 L"WinPE-\u00DCber", L"WinPE-Last"}));
    EXPECT_TRUE(PackageFileNames("").empty());
    EXPECT_TRUE(PackageFileNames("\xEF\xBB\xBF").empty());
}

TEST(PackageRules, ImageLanguage) {
    const PathTest kit = ExistsIn({L"K\\de-de", L"K\\en-us"});
    struct Case {
        const wchar_t *option, *wimDefault, *kitFolder, *expected;
    } cases[] = {
        {L"fr-fr", L"de-de", L"K", L"fr-fr"},  // the option wins, present or not
        {L"", L"de-de", L"K", L"de-de"},
        {L"", L"ja-jp", L"K", L"en-us"},  // no kit folder of that language
        {L"", L"de-de", L"", L"en-us"},   // QFWinRE: no kit packages folder
        {L"", L"", L"K", L"en-us"},       // WIM information not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseImageLanguage(c.option, c.wimDefault, c.kitFolder, kit), c.expected) << c.wimDefault;
    // An empty kit folder is never looked up as "\de-de" on the current drive.
    bool asked = false;
    ChooseImageLanguage(L"", L"de-de", L"", [&](const std::wstring&) { return asked = true; });
    EXPECT_FALSE(asked);
}

TEST(PackageRules, LanguagePackFilesPerKitKind) {
    LanguagePackPaths aik = LanguagePackFiles(kKitAIK, L"K", L"de-de");
    EXPECT_EQ(aik.fontSupport, L"K\\winpe-fontsupport-de-de.cab");
    EXPECT_EQ(aik.languagePack, L"K\\de-de\\LP_de-de.CAB");
    LanguagePackPaths adk = LanguagePackFiles(kKitADK, L"K", L"ja-jp");
    EXPECT_EQ(adk.fontSupport, L"K\\WinPE-FontSupport-ja-jp.cab");
    EXPECT_EQ(adk.languagePack, L"K\\ja-jp\\lp.cab");
    LanguagePackPaths none = LanguagePackFiles(kNoKit, L"K", L"de-de");
    EXPECT_TRUE(none.fontSupport.empty() && none.languagePack.empty());
}

}  // namespace
