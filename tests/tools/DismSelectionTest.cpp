#include <gtest/gtest.h>

#include "tools/DismSelection.h"

using namespace qf;

namespace {
const DismHostFacts kWin10x64{10, 0, true};
const DismHostFacts kWin10x86{10, 0, false};
const DismHostFacts kWin7x64{6, 1, true};

DismSelection Build(bool winPE, bool api, bool installed, bool x64, int kitMajor = 10, uint32_t control = 0) {
    DismSelection s;
    s.winPEBuild = winPE;
    s.useDismApi = api;
    s.useInstalledDism = installed;
    s.useDismx64 = x64;
    s.kitMajorVersion = kitMajor;
    s.dismControl = control;
    s.kitDismFolder = L"C:\\Kits\\DISM";
    return s;
}
}  // namespace

TEST(DismSelection, Rules) {
    struct Case {
        const char* name;
        DismSelection selection;
        DismHostFacts host;
        DismFolderKind folder;
        bool api, installed, x64, x64Disables, win10KitNote;
    } cases[] = {
        {"WinPE from the kit", Build(true, true, false, false), kWin10x64, DismFolderKind::Kit, true, false, false, false, false},
        {"WinRE from System32", Build(false, true, false, false), kWin10x64, DismFolderKind::System32, true, false, false, false, false},
        {"installed DISM for WinPE", Build(true, true, true, false), kWin10x64, DismFolderKind::System32, true, true, false, false, false},
        {"installed DISM means nothing for WinRE", Build(false, true, true, false), kWin10x64, DismFolderKind::System32, true, false, false, false, false},
        {"x64 for WinRE", Build(false, true, false, true), kWin10x64, DismFolderKind::Sysnative, false, false, true, true, false},
        {"x64 for WinPE keeps the kit folder", Build(true, true, false, true), kWin10x64, DismFolderKind::Kit, false, false, true, true, false},
        {"x64 with installed DISM", Build(true, false, true, true), kWin10x64, DismFolderKind::Sysnative, false, true, true, false, false},
        {"x64 on 32-bit Windows does nothing", Build(false, true, false, true), kWin10x86, DismFolderKind::System32, true, false, false, false, false},
        {"Windows 10 kit on Windows 7", Build(true, true, false, false, 10), kWin7x64, DismFolderKind::Kit, false, false, false, false, true},
        {"... also with the interface already off", Build(true, false, false, false, 10), kWin7x64, DismFolderKind::Kit, false, false, false, false, true},
        {"... kept by control bit 0x08", Build(true, true, false, false, 10, 0x08), kWin7x64, DismFolderKind::Kit, true, false, false, false, false},
        {"Windows 8 kit on Windows 7", Build(true, true, false, false, 8), kWin7x64, DismFolderKind::Kit, true, false, false, false, false},
        {"WinRE on Windows 7", Build(false, true, false, false, 10), kWin7x64, DismFolderKind::System32, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DismChoice choice = ChooseDism(c.selection, c.host);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.useApi, c.api);
        EXPECT_EQ(choice.usingInstalled, c.installed);
        EXPECT_EQ(choice.usingX64, c.x64);
        EXPECT_EQ(choice.apiDisabledForX64, c.x64Disables);
        EXPECT_EQ(choice.apiDisabledForWin10Kit, c.win10KitNote);
    }
}

TEST(DismSelection, FolderPaths) {
    DismSelection s = Build(true, true, false, false);
    DismChoice choice;
    choice.folder = DismFolderKind::Kit;
    EXPECT_EQ(DismFolderPath(choice, s, L"C:\\Windows", false), L"C:\\Kits\\DISM");
    choice.folder = DismFolderKind::System32;
    EXPECT_EQ(DismFolderPath(choice, s, L"C:\\Windows", false), L"C:\\Windows\\System32");
    choice.folder = DismFolderKind::Sysnative;
    EXPECT_EQ(DismFolderPath(choice, s, L"C:\\Windows", false), L"C:\\Windows\\sysnative");
    // A 64-bit program has no sysnative: its System32 is the 64-bit folder.
    EXPECT_EQ(DismFolderPath(choice, s, L"C:\\Windows", true), L"C:\\Windows\\System32");
}
