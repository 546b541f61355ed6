#include <gtest/gtest.h>

#include "core/BuildLog.h"
#include "core/ProcessOutput.h"
#include "discovery/FindFileInTree.h"
#include "discovery/InstalledWinRE.h"
#include "res/TextIds.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::ReadBytes;
using qf::test::TempDir;
using qf::test::WriteBytes;

TEST(InstalledWinRE, WindowsVistaLocatesNothingAndRunsNoBcdedit) {
    LastProcessOutput().lines = {L"left by an earlier run"};
    InstalledWinREState().fileName = L"stale.wim";
    HostInfo vista;
    vista.major = 6;
    vista.minor = 0;
    WinRELocateTrace trace;
    trace.searched = true;
    LocateInstalledWinRE(vista, L"C:\\windows", true, &trace);
    EXPECT_EQ(LastProcessOutput().lines, std::vector<std::wstring>{L"left by an earlier run"});
    EXPECT_FALSE(trace.bcdQueried);
    EXPECT_FALSE(trace.searched);
    EXPECT_TRUE(InstalledWinREState().fileName.empty());
    EXPECT_TRUE(InstalledWinREState().locatedFolder.empty());
}

TEST(InstalledWinRE, FindFileInTreeIsDepthFirstAndWantsAFile) {
    TempDir dir;
    const std::wstring root = dir.Path();
    ::CreateDirectoryW((root + L"\\a").c_str(), nullptr);
    ::CreateDirectoryW((root + L"\\a\\winre.wim").c_str(), nullptr);  // a folder of that name does not count
    ::CreateDirectoryW((root + L"\\a\\deep").c_str(), nullptr);
    WriteBytes(root + L"\\a\\deep\\winre.wim", "x");
    std::wstring found;
    FindFileInTree(root, L"winre.wim", found);
    EXPECT_EQ(found, root + L"\\a\\deep");
    WriteBytes(root + L"\\winre.wim", "x");
    FindFileInTree(root, L"WINRE.WIM", found);
    EXPECT_EQ(found, root);
    FindFileInTree(root, L"winre.dat", found);
    EXPECT_EQ(found, L"");
    FindFileInTree(root + L"\\missing", L"winre.wim", found);
    EXPECT_EQ(found, L"");
}

TEST(InstalledWinRE, RequirementsCheckLogLines) {
    TempDir dir;
    std::wstring savedPath = BuildLog::Path();
    BuildLog::SetPath(dir.File(L"QFWinPE.log"));
    struct Case {
        const char* what;
        InstalledWinRE winre;
        WinRELocateTrace trace;
        std::vector<UINT> notes;
        std::vector<std::string> lines;
    } cases[] = {
        {"active", {L"C:\\Recovery\\WindowsRE", L"Winre.wim", L"C:\\Recovery\\WindowsRE", 0x20, 500},
         {true, L"C:\\Recovery\\WindowsRE\\Winre.wim", false}, {},
         {"WinRE located (C:\\Recovery\\WindowsRE, active): Winre.wim"}},
        {"entry's file missing, found by the search", {L"", L"winre.wim", L"C:\\windows\\System32\\Recovery", 0, 0},
         {true, L"D:\\Recovery\\Winre.wim", true}, {IDS_WARN_WINRE_INSTALLED_MISSING},
         {"Warning: Unable to locate WinRE at installed location (Path: D:\\Recovery\\Winre.wim)",
          "WinRE located (C:\\windows\\System32\\Recovery): winre.wim"}},
        {"no entry, nothing found", {}, {true, L"", true}, {IDS_WINRE_DEFAULTS_MISSING},
         {"Warning: Unable to locate WinRE at default locations."}},
        {"entry's file missing, nothing found: both notes", {}, {true, L"D:\\Recovery\\Winre.wim", true},
         {IDS_WARN_WINRE_INSTALLED_MISSING, IDS_WINRE_DEFAULTS_MISSING},
         {"Warning: Unable to locate WinRE at installed location (Path: D:\\Recovery\\Winre.wim)",
          "Warning: Unable to locate WinRE at default locations."}},
        {"entry's file missing, no search", {}, {true, L"C:\\x\\Winre.wim", false}, {IDS_WARN_WINRE_INSTALLED_MISSING},
         {"Warning: Unable to locate WinRE at installed location (Path: C:\\x\\Winre.wim)"}},
        {"before Windows 7", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::DeleteFileW(BuildLog::Path().c_str());
        EXPECT_EQ(LogInstalledWinRELocation(c.winre, c.trace), c.notes);
        std::string log = ReadBytes(BuildLog::Path());
        if (c.lines.empty()) {
            EXPECT_EQ(log, "<missing>");
        }
        size_t lines = 0;
        for (size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        EXPECT_EQ(lines, c.lines.size());
        for (const std::string& line : c.lines) EXPECT_NE(log.find(" - " + line + "\r\n"), std::string::npos) << line;
    }
    BuildLog::SetPath(savedPath);
}
