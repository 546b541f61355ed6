#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

#include "discovery/DeploymentKit.h"
#include "discovery/KitReport.h"

using namespace qf;

namespace {

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

const std::wstring kAdkPart = L"\\Assessment and Deployment Kit";
const std::wstring kPE = kAdkPart + L"\\Windows Preinstallation Environment";

// Kit trees and registry records as the probe and the search see them.
struct FakeKits {
    std::set<std::wstring> files;  // lower case
    std::map<std::wstring, FileVersion> versions;
    std::map<std::wstring, std::wstring> installedRoots;
    std::optional<std::wstring> aikRecord;
    bool windows64 = true;
    bool program32 = false;  // the 32-bit program on 64-bit Windows: %ProgramFiles% is the x86 folder
    bool useDismx64 = false;
    std::vector<std::wstring> probed;  // kit folders tried, in order (copype.cmd of the ADK)

    void File(const std::wstring& path) { files.insert(Lower(path)); }
    void Versioned(const std::wstring& path, FileVersion v) {
        v.status = kVersionRead;
        File(path);
        versions[Lower(path)] = v;
    }
    // An ADK: its DISM for both architectures and, with the add-on, copype.cmd and winpe.wim.
    void Adk(const std::wstring& root, FileVersion dism, bool addOn, bool x86 = true, bool amd64 = true) {
        for (const wchar_t* arch : {L"x86", L"amd64"})
            Versioned(root + kAdkPart + L"\\Deployment Tools\\" + arch + L"\\DISM\\dism.exe", dism);
        if (!addOn) return;
        File(root + kPE + L"\\copype.cmd");
        if (x86) File(root + kPE + L"\\x86\\en-us\\winpe.wim");
        if (amd64) File(root + kPE + L"\\amd64\\en-us\\winpe.wim");
        Versioned(root + kPE + L"\\amd64\\Media\\EFI\\Microsoft\\Boot\\Resources\\bootres.dll", dism);
    }
    void Aik(const std::wstring& root) {
        File(root + L"\\Tools\\PETools\\copype.cmd");
        Versioned(root + L"\\Tools\\Servicing\\dism.exe", VersionOf(6, 1, 7600, 16385));
        File(root + L"\\Tools\\PETools\\x86\\winpe.wim");
        File(root + L"\\Tools\\PETools\\amd64\\winpe.wim");
    }
    KitAccess Access() {
        KitAccess a;
        a.pathExists = [this](const std::wstring& p) {
            if (Lower(p).ends_with(L"windows preinstallation environment\\copype.cmd")) probed.push_back(p);
            return files.count(Lower(p)) > 0;
        };
        a.readVersion = [this](const std::wstring& p, FileVersion& v) {
            v = FileVersion{};
            auto it = versions.find(Lower(p));
            if (it == versions.end()) {
                v.status = files.count(Lower(p)) ? kVersionNoResource : kVersionFileMissing;
                return false;
            }
            v = it->second;
            return true;
        };
        a.installedRoot = [this](const std::wstring& name) -> std::optional<std::wstring> {
            auto it = installedRoots.find(name);
            if (it == installedRoots.end()) return std::nullopt;
            return it->second;
        };
        a.aikRecord = [this] { return aikRecord; };
        a.expand = [this](const std::wstring& text) {
            std::wstring out = text;
            const std::wstring x86 = L"C:\\Program Files (x86)", native = L"C:\\Program Files";
            for (auto [name, value] : {std::pair<std::wstring, std::wstring>{L"%ProgramFiles(x86)%", x86},
                                       std::pair<std::wstring, std::wstring>{L"%ProgramFiles%", program32 ? x86 : native},
                                       std::pair<std::wstring, std::wstring>{L"%ProgramW6432%", native}}) {
                if (name != L"%ProgramFiles%" && !windows64) continue;  // unset on 32-bit Windows
                size_t at = out.find(name);
                if (at != std::wstring::npos) out.replace(at, name.size(), value);
            }
            return out;
        };
        a.kitName = KitNameText;
        a.windows64 = windows64;
        a.useDismx64 = useDismx64;
        return a;
    }
};

const std::wstring kKits10 = L"C:\\Program Files (x86)\\Windows Kits\\10";
const std::wstring kKits81 = L"C:\\Program Files (x86)\\Windows Kits\\8.1";

}  // namespace

TEST(KitNames, ByDismVersion) {
    struct Case {
        FileVersion dism;
        const wchar_t* name;
    } cases[] = {
        {VersionOf(6, 2, 9200, 16384), L"Windows 8.0 ADK"},
        {VersionOf(6, 3, 9600, 17029), L"Windows 8.1 ADK"},
        {VersionOf(6, 4, 10586, 0), L"Windows 10 ADK (6.4.10586)"},
        {VersionOf(10, 0, 17763, 1), L"Windows 10 ADK (10.0.17763)"},
        {VersionOf(10, 0, 21999, 1), L"Windows 10 ADK (10.0.21999)"},
        {VersionOf(10, 0, 22000, 1), L"Windows 11 ADK (10.0.22000)"},
        {VersionOf(10, 0, 26100, 1), L"Windows 11 ADK (10.0.26100)"},
        {VersionOf(6, 1, 7600, 16385), L"Unknown"},
        {VersionOf(10, 1, 22000, 0), L"Unknown"},
        {VersionOf(11, 0, 0, 0), L"Unknown"},
    };
    for (const Case& k : cases) EXPECT_EQ(KitNameText(ChooseAdkName(k.dism)), k.name) << k.name;
    EXPECT_EQ(KitNameText(AikKitName()), L"Windows 7 AIK");
}

TEST(DiscoverKit, CompleteKits) {
    struct Case {
        const char* name;
        std::function<void(FakeKits&)> install;
        std::wstring folder;
        bool useDismx64;
        int kind;
        bool x86, amd64;
        std::wstring kitName;
        std::wstring dismFolder;
    } cases[] = {
        {"Windows 10 ADK with add-on", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true); },
         kKits10, false, kKitADK, true, true, L"Windows 10 ADK (10.0.19041)",
         kKits10 + kAdkPart + L"\\Deployment Tools\\x86\\DISM"},
        {"UseDismx64 on 64-bit Windows", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true); },
         kKits10, true, kKitADK, true, true, L"Windows 10 ADK (10.0.19041)",
         kKits10 + kAdkPart + L"\\Deployment Tools\\AMD64\\DISM"},
        {"trailing backslash", [](FakeKits& f) { f.Adk(kKits81, VersionOf(6, 3, 9600, 17029), true); },
         kKits81 + L"\\", false, kKitADK, true, true, L"Windows 8.1 ADK",
         kKits81 + kAdkPart + L"\\Deployment Tools\\x86\\DISM"},
        {"only 64-bit Windows PE", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 22000, 1), true, false, true); },
         kKits10, false, kKitADK, false, true, L"Windows 11 ADK (10.0.22000)",
         kKits10 + kAdkPart + L"\\Deployment Tools\\x86\\DISM"},
        {"AIK", [](FakeKits& f) { f.Aik(L"C:\\Program Files\\Windows AIK"); }, L"C:\\Program Files\\Windows AIK\\",
         false, kKitAIK, true, true, L"Windows 7 AIK", L"C:\\Program Files\\Windows AIK\\Tools\\Servicing"},
        {"AIK and ADK in one folder: the ADK",
         [](FakeKits& f) {
             f.Aik(L"D:\\Kits");
             f.Adk(L"D:\\Kits", VersionOf(10, 0, 16299, 15), true);
         },
         L"D:\\Kits", false, kKitADK, true, true, L"Windows 10 ADK (10.0.16299)",
         L"D:\\Kits" + kAdkPart + L"\\Deployment Tools\\x86\\DISM"},
    };
    for (const Case& k : cases) {
        FakeKits f;
        f.useDismx64 = k.useDismx64;
        k.install(f);
        DeploymentKit kit;
        kit.kitFolder = k.folder;
        ASSERT_TRUE(DiscoverKit(kit, k.folder, false, f.Access())) << k.name;
        EXPECT_EQ(kit.kind, k.kind) << k.name;
        EXPECT_EQ(kit.x86WinPEPresent, k.x86) << k.name;
        EXPECT_EQ(kit.amd64WinPEPresent, k.amd64) << k.name;
        EXPECT_EQ(kit.kitName, k.kitName) << k.name;
        EXPECT_EQ(kit.dismFolder, k.dismFolder) << k.name;
        EXPECT_FALSE(kit.addOnRequired) << k.name;
        EXPECT_EQ(kit.kitVersion.status, kVersionRead) << k.name;
        EXPECT_EQ(kit.kitFolder, k.folder) << k.name << ": the setting stays as the user wrote it";
        if (k.kind == kKitADK) {
            EXPECT_TRUE(kit.adkDismPresent && kit.winPEAddOnPresent) << k.name;
        } else {
            EXPECT_FALSE(kit.adkDismPresent || kit.winPEAddOnPresent) << k.name;
        }
    }
}

TEST(DiscoverKit, UseDismx64OffOrThirtyTwoBitWindowsTakesTheX86Dism) {
    EXPECT_STREQ(AdkDismArchitecture(false, true), L"x86");
    EXPECT_STREQ(AdkDismArchitecture(true, false), L"x86");
    EXPECT_STREQ(AdkDismArchitecture(true, true), L"AMD64");
    // Only the amd64 DISM installed: with UseDismx64 off there is no ADK DISM.
    FakeKits f;
    f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true);
    f.files.erase(Lower(kKits10 + kAdkPart + L"\\Deployment Tools\\x86\\DISM\\dism.exe"));
    DeploymentKit kit;
    EXPECT_FALSE(DiscoverKit(kit, kKits10, true, f.Access()));
    EXPECT_FALSE(kit.adkDismPresent);
    EXPECT_TRUE(kit.winPEAddOnPresent);
    EXPECT_EQ(kit.kitName, L"Unknown");
    // The add-on's bootres.dll says 10.0.19041: the kit is a newer ADK without all its parts.
    EXPECT_TRUE(kit.addOnRequired);
    f.useDismx64 = true;
    EXPECT_TRUE(DiscoverKit(kit, kKits10, true, f.Access()));
    EXPECT_EQ(kit.dismFolder, kKits10 + kAdkPart + L"\\Deployment Tools\\AMD64\\DISM");
}

TEST(DiscoverKit, IncompleteKits) {
    struct Case {
        const char* name;
        std::function<void(FakeKits&)> install;
        bool addOnRequired, adkDism, addOn;
        const wchar_t* kitName;
    } cases[] = {
        {"ADK 17763 without the add-on", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 17763, 1), false); }, true,
         true, false, L"Windows 10 ADK (10.0.17763)"},
        {"ADK 11 without the add-on", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 22621, 1), false); }, true,
         true, false, L"Windows 11 ADK (10.0.22621)"},
        {"ADK 16299 without Windows PE", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 16299, 15), false); },
         false, true, false, L"Windows 10 ADK (10.0.16299)"},
        {"ADK 17762", [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 17762, 0), false); }, false, true, false,
         L"Windows 10 ADK (10.0.17762)"},
        {"add-on without winpe.wim",
         [](FakeKits& f) { f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true, false, false); }, true, true, true,
         L"Windows 10 ADK (10.0.19041)"},
        {"unreadable dism.exe falls back to bootres.dll",
         [](FakeKits& f) {
             f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true, false, false);
             f.versions.erase(Lower(kKits10 + kAdkPart + L"\\Deployment Tools\\x86\\DISM\\dism.exe"));
         },
         true, true, true, L"Unknown"},
        {"empty folder", [](FakeKits&) {}, false, false, false, L"Unknown"},
    };
    for (const Case& k : cases) {
        FakeKits f;
        k.install(f);
        DeploymentKit kit;
        kit.kind = kKitADK;  // left from an earlier probe
        kit.x86WinPEPresent = true;
        kit.dismFolder = L"stale";
        EXPECT_FALSE(DiscoverKit(kit, kKits10, false, f.Access())) << k.name;
        EXPECT_EQ(kit.kind, kNoKit) << k.name;
        EXPECT_EQ(kit.addOnRequired, k.addOnRequired) << k.name;
        EXPECT_EQ(kit.adkDismPresent, k.adkDism) << k.name;
        EXPECT_EQ(kit.winPEAddOnPresent, k.addOn) << k.name;
        EXPECT_FALSE(kit.x86WinPEPresent) << k.name;
        EXPECT_EQ(kit.dismFolder, L"") << k.name;
        EXPECT_EQ(kit.kitName, k.kitName) << k.name;
    }
}

TEST(DiscoverKit, ReadableAdkWithoutVersionIsStillUsable) {
    FakeKits f;
    f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true);
    for (const wchar_t* arch : {L"x86", L"amd64"})
        f.versions.erase(Lower(kKits10 + kAdkPart + L"\\Deployment Tools\\" + arch + L"\\DISM\\dism.exe"));
    DeploymentKit kit;
    EXPECT_TRUE(DiscoverKit(kit, kKits10, true, f.Access()));
    EXPECT_EQ(kit.kind, kKitADK);
    EXPECT_EQ(kit.kitName, L"Unknown");
    EXPECT_EQ(FileVersionText(kit.kitVersion), L"0.0.0.0");
}

TEST(DiscoverKit, EmptyFolderSearchesUnlessTold) {
    FakeKits f;
    f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true);
    DeploymentKit kit;
    EXPECT_FALSE(DiscoverKit(kit, L"", true, f.Access()));
    EXPECT_EQ(kit.kitFolder, L"");
    EXPECT_TRUE(DiscoverKit(kit, L"", false, f.Access()));
    EXPECT_EQ(kit.kitFolder, kKits10);  // from the default folders
    EXPECT_EQ(kit.kind, kKitADK);
}

TEST(SearchKit, InstalledRootsAddOnMissingStopsAtKitsRoot10) {
    FakeKits f;
    f.Adk(kKits10, VersionOf(10, 0, 17763, 1), false);
    f.Adk(kKits81, VersionOf(6, 3, 9600, 17029), true);
    f.installedRoots[L"KitsRoot10"] = kKits10 + L"\\";
    f.installedRoots[L"KitsRoot81"] = kKits81 + L"\\";
    DeploymentKit kit;
    kit.kitFolder = L"left from before";
    EXPECT_FALSE(SearchKit(kit, f.Access()));
    EXPECT_EQ(kit.kitFolder, L"");
    EXPECT_TRUE(kit.addOnRequired);
    EXPECT_EQ(f.probed.size(), 1u) << "nothing after KitsRoot10 is tried";
    KitCheckReport report = ReportKit(kit, false);
    EXPECT_EQ(report.logLines, (std::vector<std::wstring>{
                                   L"Error: ADK installation incomplete (source path not specified) (1,0)",
                                   L"The Windows ADK requires installation of both the ADK and the Windows PE add-on files"}));
    EXPECT_EQ(report.errorText,
              L"Error: ADK installation incomplete. Make sure both the ADK and the Windows PE add-on are installed.");
    EXPECT_EQ(report.exitCode, 101);
}

TEST(SearchKit, OlderAdkWithoutWindowsPEGoesOn) {
    FakeKits f;
    f.Adk(kKits10, VersionOf(10, 0, 16299, 15), false);
    f.Adk(kKits81, VersionOf(6, 3, 9600, 17029), true);
    f.installedRoots[L"KitsRoot10"] = kKits10 + L"\\";
    f.installedRoots[L"KitsRoot81"] = kKits81 + L"\\";
    DeploymentKit kit;
    EXPECT_TRUE(SearchKit(kit, f.Access()));
    EXPECT_EQ(kit.kitFolder, kKits81 + L"\\") << "stored as the record gives it";
    EXPECT_EQ(kit.kitName, L"Windows 8.1 ADK");
    EXPECT_EQ(kit.dismFolder, kKits81 + kAdkPart + L"\\Deployment Tools\\x86\\DISM");
}

TEST(SearchKit, PlacesInOrder) {
    const std::wstring aik = L"C:\\Program Files\\Windows AIK";
    struct Case {
        const char* name;
        std::function<void(FakeKits&)> install;
        bool found;
        std::wstring kitFolder;
    } cases[] = {
        {"KitsRoot",
         [](FakeKits& f) {
             f.Adk(L"E:\\Kit8", VersionOf(6, 2, 9200, 16384), true);
             f.Adk(kKits10, VersionOf(10, 0, 19041, 1), true);  // a default folder comes later
             f.installedRoots[L"KitsRoot"] = L"E:\\Kit8\\";
         },
         true, L"E:\\Kit8\\"},
        {"AIK record",
         [&](FakeKits& f) {
             f.Aik(aik);
             f.aikRecord = L"@" + aik + L"\\Tools\\Servicing\\mscil.dll,-1";
         },
         true, aik},
        {"AIK record without the file part",
         [&](FakeKits& f) {
             f.Aik(L"C:\\Program Files\\Windows AIK kit");
             f.aikRecord = L"@C:\\Program Files\\Windows AIK kit";  // 33 characters, no "\" to cut at
         },
         true, L"C:\\Program Files\\Windows AIK kit"},
        {"default folder 8.1 before 8.0",
         [](FakeKits& f) {
             f.Adk(L"C:\\Program Files (x86)\\Windows Kits\\8.0", VersionOf(6, 2, 9200, 16384), true);
             f.Adk(L"C:\\Program Files\\Windows Kits\\8.1", VersionOf(6, 3, 9600, 17029), true);
         },
         true, L"C:\\Program Files\\Windows Kits\\8.1"},
        {"the AIK default folder last",
         [&](FakeKits& f) { f.Aik(aik); }, true, aik},
        {"nothing", [](FakeKits&) {}, false, L"as it was"},
    };
    for (const Case& k : cases) {
        FakeKits f;
        k.install(f);
        DeploymentKit kit;
        kit.kitFolder = L"as it was";
        EXPECT_EQ(SearchKit(kit, f.Access()), k.found) << k.name;
        EXPECT_EQ(kit.kitFolder, k.kitFolder) << k.name;
    }
}

// The AIK installs below the 64-bit Program Files folder, which the 32-bit
// program reaches only through %ProgramW6432%.
TEST(SearchKit, AikDefaultFolderOfTheThirtyTwoBitProgram) {
    const std::wstring aik = L"C:\\Program Files\\Windows AIK";
    for (bool program32 : {true, false}) {
        SCOPED_TRACE(program32 ? "32-bit program" : "64-bit program");
        FakeKits f;
        f.program32 = program32;
        f.Aik(aik);
        DeploymentKit kit;
        EXPECT_TRUE(SearchKit(kit, f.Access()));
        EXPECT_EQ(kit.kitFolder, aik);
        EXPECT_EQ(kit.kind, kKitAIK);
        // Nothing installed: each folder is tried once, also where two names
        // give the same one.
        FakeKits empty;
        empty.program32 = program32;
        EXPECT_FALSE(SearchKit(kit, empty.Access()));
        std::set<std::wstring> distinct(empty.probed.begin(), empty.probed.end());
        EXPECT_EQ(distinct.size(), empty.probed.size());
        EXPECT_EQ(empty.probed.size(), program32 ? 5u : 7u);
    }
}

TEST(SearchKit, ThirtyTwoBitWindowsSkipsTheX86Folders) {
    FakeKits f;
    f.windows64 = false;
    f.Adk(L"C:\\Program Files\\Windows Kits\\10", VersionOf(10, 0, 19041, 1), true);
    DeploymentKit kit;
    EXPECT_TRUE(SearchKit(kit, f.Access()));
    EXPECT_EQ(kit.kitFolder, L"C:\\Program Files\\Windows Kits\\10");
    EXPECT_EQ(f.probed.front(), L"%ProgramFiles(x86)%\\Windows Kits\\10" + kPE + L"\\copype.cmd");
}

TEST(FolderFromAikRecord, CutAtTheBackslashTwentyNineFromTheEnd) {
    EXPECT_EQ(FolderFromAikRecord(L"@C:\\Program Files\\Windows AIK\\Tools\\Servicing\\mscil.dll,-1"),
              L"C:\\Program Files\\Windows AIK");
    EXPECT_EQ(FolderFromAikRecord(std::wstring(30, L'x')), std::nullopt);
    EXPECT_EQ(FolderFromAikRecord(L"@" + std::wstring(30, L'x')), std::wstring(30, L'x'));
    EXPECT_EQ(FolderFromAikRecord(L"@D:\\AIK\\" + std::wstring(28, L'y')), L"D:\\AIK");
}

TEST(ReportKit, EachSituation) {
    struct Case {
        const char* name;
        bool found;
        std::wstring kitFolder;
        bool addOnRequired, adkDism, addOn;
        std::vector<std::wstring> log;
        std::wstring error;
    } cases[] = {
        {"found", true, kKits10, false, true, true, {L"Build source: Windows 10 ADK (10.0.19041)"}, L""},
        {"not found", false, L"", false, false, false,
         {L"Error: Source path for installed Windows AIK/ADK not specified and installation not found using default paths."},
         L"Error: Source path for installed Windows AIK/ADK not specified and installation not found using default paths."},
        {"set, add-on required", false, L"D:\\ADK", true, true, false,
         {L"Error: ADK installation incomplete (1,0)",
          L"The Windows ADK requires installation of both the ADK and the Windows PE add-on files"},
         L"Error: ADK installation incomplete. Make sure both the ADK and the Windows PE add-on are installed."},
        {"set, not valid", false, L"D:\\ADK", false, true, false,
         {L"Error: Source path specified for installed Windows AIK/ADK is not valid (Path: D:\\ADK)"},
         L"Error: Source path specified for installed Windows AIK/ADK is not valid."},
    };
    for (const Case& k : cases) {
        DeploymentKit kit;
        kit.kitFolder = k.kitFolder;
        kit.kitName = L"Windows 10 ADK (10.0.19041)";
        kit.addOnRequired = k.addOnRequired;
        kit.adkDismPresent = k.adkDism;
        kit.winPEAddOnPresent = k.addOn;
        KitCheckReport r = ReportKit(kit, k.found);
        EXPECT_EQ(r.ok, k.found) << k.name;
        EXPECT_EQ(r.logLines, k.log) << k.name;
        EXPECT_EQ(r.errorText, k.error) << k.name;
        EXPECT_EQ(r.exitCode, k.found ? 0 : 101) << k.name;
    }
}

TEST(ReportKit, SixteenTwoNinetyNineWithoutAddOnIsPlainNotValid) {
    FakeKits f;
    f.Adk(L"D:\\ADK", VersionOf(10, 0, 16299, 15), false);
    DeploymentKit kit;
    kit.kitFolder = L"D:\\ADK";
    bool found = DiscoverKit(kit, kit.kitFolder, false, f.Access());
    KitCheckReport r = ReportKit(kit, found);
    EXPECT_EQ(r.logLines,
              std::vector<std::wstring>{L"Error: Source path specified for installed Windows AIK/ADK is not valid (Path: D:\\ADK)"});
    EXPECT_EQ(r.exitCode, 101);
}

TEST(CheckWinPEFiles, ChosenArchitectureWhenUnattended) {
    struct Case {
        bool x86, amd64, unattended, chosen64;
        bool ok;
        const wchar_t* error;
    } cases[] = {
        {false, true, true, true, true, L""},
        {false, true, false, false, true, L""},
        {false, true, true, false, false, L"Error: File not found (32-bit winpe.wim)"},
        {true, false, true, true, false, L"Error: File not found (64-bit winpe.wim)"},
        {false, false, false, false, false,
         L"Error: Winpe.wim files not found. The Windows AIK/ADK installation may be corrupt."},
        {false, false, true, true, false, L"Error: File not found (64-bit winpe.wim)"},
    };
    for (const Case& k : cases) {
        DeploymentKit kit;
        kit.x86WinPEPresent = k.x86;
        kit.amd64WinPEPresent = k.amd64;
        KitCheckReport r = CheckWinPEFiles(kit, k.unattended, k.chosen64);
        EXPECT_EQ(r.ok, k.ok) << k.error;
        EXPECT_EQ(r.errorText, k.error);
        if (!k.ok) {
            EXPECT_EQ(r.logLines, std::vector<std::wstring>{k.error});
            EXPECT_EQ(r.exitCode, 106);
        } else {
            EXPECT_TRUE(r.logLines.empty());
            EXPECT_EQ(r.exitCode, 0);
        }
    }
}
