#include <gtest/gtest.h>

#include <string>

#include "drivers/Usb3DriversReady.h"
#include "res/TextIds.h"
#include "ui/SmallDialogRules.h"

using namespace qf;

namespace {

TEST(FileKinds, FiltersExtensionsFoldersAndClients) {
    struct Case {
        int kind;
        int filters;
        int firstName;
        std::wstring firstPattern, extension;
        const wchar_t* folder;
        int client;
    } cases[] = {
        {1, 1, IDS_FILE_WIM, L"*.wim", L"wim", nullptr, 0},
        {2, 1, IDS_FILE_RUN, L"*.txt;*.cvw;*.cmd;*.qfs;*.run", L"txt", nullptr, 1},
        {3, 2, IDS_FILE_WINRE_WIM, L"winre*.wim;boot*.wim", L"wim", nullptr, 2},
        {4, 2, IDS_FILE_ISO, L"*.ISO", L"iso", nullptr, 3},
        {5, 2, IDS_FILE_WINRE_WIM, L"winre*.wim;boot*.wim", L"wim", L"\\WinRE_Backup", 4},
        {6, 2, IDS_FILE_WINRE_WIM, L"winre*.wim;boot*.wim", L"wim", L"\\Extract_WinRE", 4},
        {0, 1, IDS_FILE_WIM, L"*.wim", L"wim", nullptr, 0},  // any other kind is a WIM
        {7, 1, IDS_FILE_WIM, L"*.wim", L"wim", nullptr, 0},
        {-3, 1, IDS_FILE_WIM, L"*.wim", L"wim", nullptr, 0},
    };
    for (const Case& c : cases) {
        const FileKindRecord& r = FileKindFor(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(r.filterCount, c.filters);
        EXPECT_EQ(r.filters[0].nameText, c.firstName);
        EXPECT_EQ(std::wstring(r.filters[0].pattern), c.firstPattern);
        EXPECT_EQ(std::wstring(r.defaultExtension), c.extension);
        if (c.folder == nullptr) EXPECT_EQ(r.startSubfolder, nullptr);
        else EXPECT_EQ(std::wstring(r.startSubfolder), c.folder);
        EXPECT_EQ(r.clientId, c.client);
    }
    EXPECT_EQ(std::wstring(FileKindFor(3).filters[1].pattern), L"*.wim");
    EXPECT_EQ(std::wstring(FileKindFor(4).filters[1].pattern), L"install.wim;install.esd");
}

TEST(WebSite, DefaultAndClosingSlash) {
    EXPECT_EQ(WebSiteOrDefault(L""), L"https://www.quillfen.example/");
    EXPECT_EQ(WebSiteOrDefault(L"   "), L"https://www.quillfen.example/");
    EXPECT_EQ(WebSiteOrDefault(L"http://mirror.example/qf"), L"http://mirror.example/qf/");
    EXPECT_EQ(WebSiteOrDefault(L" http://mirror.example/ "), L"http://mirror.example/");
}

TEST(RunCommand, LongerThan499IsRefused) {
    EXPECT_TRUE(RunCommandFits(std::wstring(499, L'a')));
    EXPECT_FALSE(RunCommandFits(std::wstring(500, L'a')));
    EXPECT_TRUE(RunCommandFits(L""));
}

TEST(Usb3DriversReady, SourcesAndDownloadedDrivers) {
    auto facts = [](int project, bool selected, int hostMajor, int hostMinor) {
        Usb3Facts f;
        f.projectType = project;
        f.useSelectedWim = selected;
        f.hostMajor = hostMajor;
        f.hostMinor = hostMinor;
        return f;
    };
    Usb3Facts win7 = facts(0, false, 6, 1);
    EXPECT_FALSE(Usb3DriversReady(win7));
    EXPECT_TRUE(Usb3DriversReady(facts(0, false, 6, 2)));
    EXPECT_TRUE(Usb3DriversReady(facts(0, false, 10, 0)));
    EXPECT_FALSE(Usb3DriversReady(facts(0, false, 5, 9)));

    // All three downloaded items, not two of them.
    Usb3Facts downloaded = win7;
    downloaded.zipPresent = downloaded.x86Present = downloaded.x64Present = true;
    EXPECT_TRUE(Usb3DriversReady(downloaded));
    downloaded.x64Present = false;
    EXPECT_FALSE(Usb3DriversReady(downloaded));

    // A selected WIM counts by its own version, unknown until the check read it.
    Usb3Facts selected = facts(0, true, 10, 0);
    EXPECT_FALSE(Usb3DriversReady(selected));
    selected.selectedWimVersionKnown = true;
    selected.selectedWimMajor = 6;
    selected.selectedWimMinor = 1;
    EXPECT_FALSE(Usb3DriversReady(selected));
    selected.selectedWimMinor = 3;
    EXPECT_TRUE(Usb3DriversReady(selected));

    // QFWinPE: only the Windows 7 AIK lacks the drivers.
    Usb3Facts pe = facts(1, false, 6, 1);
    pe.kitKind = 1;
    EXPECT_FALSE(Usb3DriversReady(pe));
    pe.kitKind = 2;
    EXPECT_TRUE(Usb3DriversReady(pe));
    pe.kitKind = 0;
    EXPECT_TRUE(Usb3DriversReady(pe));
}

}  // namespace
