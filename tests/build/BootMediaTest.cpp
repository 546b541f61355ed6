// The boot media stages on a temporary program folder with a folder that
// plays the mounted image's Windows and one that plays the host's, whose
// files name their origin; the bytes of the boot file's script and command
// file (the rules without a system are in MediaRulesTest.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "build/BootFileCopy.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/MediaLayoutRules.h"
#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "core/TextWriter.h"
#include "support/TestFiles.h"
#include "tools/ProcessRunner.h"

using namespace qf;
using test::Exists;
using test::ReadBytes;

namespace {

void Plant(const std::wstring& path, const std::string& bytes) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    test::WriteBytes(path, bytes);
}

std::string Content(const std::wstring& path) { return Exists(path) ? ReadBytes(path) : "-"; }

TEST(MediaRules, BootFileScriptAndCommandFileBytes) {
    std::string script;
    for (const std::wstring& line : BootFileScriptLines(L"C:\\QFWinPE", L"QFWinRE", 731))
        script += BuildTextBytes(line);
    EXPECT_EQ(script,
              "add virtdrv \"C:\\QFWinPE\\QFWinRE.bin\" 731 QFWinRE /b /fat32 /bs=\"C:\\QFWinPE\\volboot.f32\"\r\n"
              "open fs 0: \"C:\\QFWinPE\\QFWinRE.bin\"\r\n"
              "copy file \"C:\\QFWinPE\\iso\\*.*\" 0: /s /y\r\n"
              "close 0:\r\n");
    for (bool host64 : {false, true}) {
        const BootCommandFile file =
            BootCommandFileText(L"C:\\QFWinPE", L"QFWinPE", L"C:\\Program Files\\Varnum", host64, L"first", L"second");
        EXPECT_EQ(BuildTextBytes(file.head), "@echo off\r\n\r\n");
        EXPECT_EQ(BuildTextBytes(file.rest), std::string(":: first\r\n:: second\r\n\r\n\"C:\\Program Files\\Varnum\\win\\ignis") +
                                                 (host64 ? "64" : "") + ".exe\" \"C:\\QFWinPE\\QFWinPE.bin\"\r\n");
    }
}

// ---- The booting files of a QFWinRE tree.

// Each item of both Windows folders, and the target it lands on.
struct BootItem {
    const wchar_t* below;
    const wchar_t* target;  // below the program folder; empty for the loader
};
const BootItem kItems[] = {
    {L"\\Boot\\DVD\\PCAT\\etfsboot.com", L"etfsboot.com"},
    {nullptr, L"efisys.bin"},  // from one of two sources on each side
    {L"\\Boot\\Resources\\bootres.dll", L"ISO\\Boot\\Resources\\bootres.dll"},
    {L"\\Boot\\DVD\\PCAT\\BCD", L"ISO\\Boot\\BCD"},
    {L"\\Boot\\DVD\\PCAT\\BOOT.SDI", L"ISO\\Boot\\BOOT.SDI"},
    {L"\\Boot\\PCAT\\bootmgr", L"ISO\\bootmgr"},
    {L"\\Boot\\Fonts\\wgl4_boot.ttf", L"ISO\\Boot\\FONTS\\wgl4_boot.ttf"},
    {L"\\Boot\\EFI\\bootmgr.efi", L"ISO\\bootmgr.efi"},
    {L"\\Boot\\EFI\\bootmgfw.efi", nullptr},
    {L"\\Boot\\DVD\\EFI\\BCD", L"ISO\\efi\\microsoft\\boot\\BCD"},
    {L"\\Boot\\Fonts\\wgl4_boot.ttf", L"ISO\\efi\\microsoft\\boot\\fonts\\wgl4_boot.ttf"},
    {L"\\Boot\\Resources\\bootres.dll", L"ISO\\efi\\microsoft\\boot\\resources\\bootres.dll"},
};
const wchar_t* kNoPrompt = L"\\Boot\\DVD\\EFI\\en-US\\efisys_noprompt.bin";
const wchar_t* kPrompt = L"\\Boot\\DVD\\EFI\\en-US\\efisys.bin";

std::string Tag(const std::string& origin, const std::wstring& below) { return origin + WideToUtf8(below); }

struct BootCase {
    const char* name;
    int mode;
    bool match, image64, host64;
    std::vector<std::wstring> imageLacks, hostLacks;  // below Windows
    // One code per item: I image, H host, - missing; for efisys.bin In/Ip/Hn/Hp
    // (no-prompt or prompt file).
    std::vector<std::string> origins;
    bool x64Loader;
};

void Prepare(const std::wstring& windows, const std::string& origin, const std::vector<std::wstring>& lacks,
             const std::wstring& ownFont) {
    std::vector<std::wstring> files = {kNoPrompt, kPrompt, ownFont};
    for (const BootItem& item : kItems)
        if (item.below) files.push_back(item.below);
    for (const std::wstring& below : files) {
        bool lacking = false;
        for (const std::wstring& l : lacks) lacking |= l == below;
        if (!lacking) Plant(windows + below, Tag(origin, below));
    }
}

TEST(BootFiles, EachTargetsOrigin) {
    const std::vector<std::string> mode1 = {"I", "In", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"};
    const std::vector<std::string> host = {"H", "Hn", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"};
    const std::vector<std::string> image = {"I", "In", "I", "I", "I", "I", "I", "I", "I", "I", "I", "I"};
    const std::wstring etfs = kItems[0].below, res = kItems[2].below, bcd = kItems[3].below,
                       mgrEfi = kItems[7].below;
    const BootCase cases[] = {
        {"1: host over image", 1, true, true, true, {}, {}, mode1, true},
        {"1: a 64-bit host names the loader", 1, false, false, true, {}, {}, mode1, true},
        {"1: 32-bit both", 1, true, false, false, {}, {}, mode1, false},
        {"2: prefer host", 2, true, true, true, {}, {}, host, true},
        {"2 without a match: the image alone", 2, false, false, true, {}, {}, image, false},
        {"3: prefer image", 3, true, true, true, {}, {}, image, true},
        {"3 without a match", 3, false, true, false, {}, {}, image, true},
        {"3: the host fills gaps", 3, true, true, true, {etfs, kNoPrompt, kPrompt, bcd, res}, {},
         {"H", "Hn", "H", "H", "I", "I", "I", "I", "I", "I", "I", "H"}, true},
        {"3 without a match leaves the gaps", 3, false, false, true, {etfs, kNoPrompt, kPrompt, bcd, res}, {},
         {"-", "-", "-", "-", "I", "I", "I", "I", "I", "I", "I", "-"}, false},
        {"1: the host's CD files when the image has none", 1, true, true, true, {etfs, kNoPrompt, kPrompt}, {},
         {"H", "Hn", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"}, true},
        {"1: the image's prompt file before the host's", 1, true, true, true, {kNoPrompt}, {},
         {"I", "Ip", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"}, true},
        {"2: the host's prompt file over the image's", 2, true, true, true, {}, {kNoPrompt},
         {"H", "Hp", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"}, true},
        {"3: EFI from the host of the same bitness", 3, true, true, true, {mgrEfi}, {},
         {"I", "In", "I", "I", "I", "I", "I", "H", "I", "I", "I", "I"}, true},
        {"3: no EFI without the image's boot manager", 3, false, false, true, {mgrEfi}, {},
         {"I", "In", "I", "I", "I", "I", "I", "-", "-", "-", "-", "-"}, false},
        {"1: no EFI boot manager anywhere", 1, true, true, true, {mgrEfi}, {mgrEfi},
         {"I", "In", "H", "H", "H", "H", "H", "-", "-", "-", "-", "-"}, true},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        BootFileSources s;
        s.imageWindows = dir.File(L"mount\\Windows");
        s.hostWindows = dir.File(L"hostwin");
        s.prog = dir.File(L"prog");
        s.mode = c.mode;
        s.architectureMatch = c.match;
        s.image64 = c.image64;
        s.host64 = c.host64;
        Prepare(s.imageWindows, "image", c.imageLacks, L"\\Boot\\Fonts\\image_only.ttf");
        Prepare(s.hostWindows, "host", c.hostLacks, L"\\Boot\\Fonts\\host_only.ttf");
        ::CreateDirectoryW(s.prog.c_str(), nullptr);
        ::CreateDirectoryW((s.prog + L"\\ISO").c_str(), nullptr);
        CopyQFWinREBootFiles(s);

        const std::wstring loaderName = c.x64Loader ? L"bootx64.efi" : L"bootia32.efi";
        const std::wstring otherLoader = c.x64Loader ? L"bootia32.efi" : L"bootx64.efi";
        for (size_t i = 0; i < std::size(kItems); ++i) {
            const BootItem& item = kItems[i];
            const std::wstring target = s.prog + L"\\" + (item.target ? item.target : L"ISO\\efi\\boot\\" + loaderName);
            const std::string& code = c.origins[i];
            std::string expected = "-";
            if (code != "-") {
                const std::string origin = code[0] == 'I' ? "image" : "host";
                const std::wstring below = item.below ? item.below : code[1] == 'n' ? kNoPrompt : kPrompt;
                expected = Tag(origin, below);
            }
            EXPECT_EQ(Content(target), expected) << WideToUtf8(target);
        }
        EXPECT_FALSE(Exists(s.prog + L"\\ISO\\efi\\boot\\" + otherLoader));
        const bool efi = c.origins[7] != "-";
        EXPECT_EQ(Exists(s.prog + L"\\ISO\\efi"), efi);
        // The fonts only one side has come along whatever the mode.
        EXPECT_EQ(Content(s.prog + L"\\ISO\\Boot\\FONTS\\image_only.ttf"), Tag("image", L"\\Boot\\Fonts\\image_only.ttf"));
        EXPECT_EQ(Content(s.prog + L"\\ISO\\Boot\\FONTS\\host_only.ttf"), Tag("host", L"\\Boot\\Fonts\\host_only.ttf"));
    }
}

// ---- Stages on a program folder.

std::vector<std::wstring> g_startFailures;

struct Fixture {
    test::TempDir dir;
    WorkerState state;
    BuildConfig config;
    std::wstring log = dir.File(L"test.log");
    std::wstring savedLog = BuildLog::Path();
    std::unique_ptr<BuildRun> run;

    Fixture() {
        config.programFolder = dir.File(L"prog");
        config.windowsFolder = dir.File(L"hostwin");
        config.varnumFolder = dir.File(L"varnum");
        ::CreateDirectoryW(config.programFolder.c_str(), nullptr);
        BuildLog::Open(log, {true, false, 1});
        SetStartFailureReporter([](const std::wstring& text) { g_startFailures.push_back(text); });
    }
    ~Fixture() { BuildLog::SetPath(savedLog); }

    BuildRun& Run(int projectType, int buildType) {
        config.projectType = projectType;
        config.buildType = buildType;
        run = std::make_unique<BuildRun>(state, config);
        return *run;
    }
    std::wstring Prog(const std::wstring& below) const { return config.programFolder + L"\\" + below; }
    std::string Log() const { return Content(log); }
};

TEST(BootMediaStages, IsoResetKeepsWhatItDoesNotList) {
    Fixture f;
    const std::vector<std::wstring> gone = {
        L"ISO\\boot\\BCD", L"ISO\\EFI\\boot\\bootx64.efi", L"ISO\\bootmgr", L"ISO\\bootmgr.efi", L"ISO\\BOOTMGR.old",
        L"ISO\\de-de\\bootmgr.exe.mui", L"ISO\\sr-latn-rs\\x.mui", L"ISO\\sources\\boot.wim", L"etfsboot.com",
        L"efisys.bin", L"efisys_noprompt.bin", L"ISO\\QFData\\QFWinRE.txt", L"ISO\\QFData\\QFWinPE.txt"};
    const std::vector<std::wstring> kept = {
        L"ISO\\QFData\\autorun.cmd", L"ISO\\my-tools\\tool.exe", L"ISO\\QF-tools\\a.txt", L"ISO\\sources\\install.wim",
        L"ISO\\readme.txt", L"ISO\\bootmgr-notes\\n.txt", L"ISO\\de\\x.txt", L"pressel.cfg", L"QFWinRE.bin"};
    for (const auto& list : {gone, kept})
        for (const std::wstring& file : list) Plant(f.Prog(file), "old");
    ::SetFileAttributesW(f.Prog(L"ISO\\bootmgr").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ResetIsoTree(f.Run(kProjectQFWinRE, kBuildBootMedia));
    for (const std::wstring& file : gone) EXPECT_FALSE(Exists(f.Prog(file))) << WideToUtf8(file);
    for (const std::wstring& file : kept) EXPECT_EQ(Content(f.Prog(file)), "old") << WideToUtf8(file);
    for (const wchar_t* folder : {L"ISO\\boot", L"ISO\\EFI", L"ISO\\de-de", L"ISO\\sr-latn-rs"})
        EXPECT_FALSE(Exists(f.Prog(folder))) << WideToUtf8(folder);

    // A fresh program folder gets the three folders.
    Fixture fresh;
    ResetIsoTree(fresh.Run(kProjectQFWinPE, kBuildBootFile));
    for (const wchar_t* folder : {L"ISO", L"ISO\\QFData", L"ISO\\sources"})
        EXPECT_TRUE(Exists(fresh.Prog(folder))) << WideToUtf8(folder);
}

TEST(BootMediaStages, LayoutCheckWarnsAndListsTheMissingPaths) {
    Fixture f;
    Plant(f.Prog(L"ISO\\Boot\\BCD"), "bcd");
    Plant(f.Prog(L"ISO\\bootmgr"), "mgr");
    Plant(f.Prog(L"ISO\\efi\\boot\\bootx64.efi"), "loader");
    BuildRun& run = f.Run(kProjectQFWinRE, kBuildBootMedia);
    CheckMediaLayout(run);
    EXPECT_TRUE(run.warnings);
    const std::string log = f.Log();
    const std::string prog = WideToUtf8(f.config.programFolder);
    const size_t warning = log.find("Warning: One or more of the boot files are missing (media may not boot correctly)");
    ASSERT_NE(warning, std::string::npos) << log;
    EXPECT_EQ(log.find("Warning: A file necessary"), std::string::npos);
    size_t at = warning;
    for (const std::string& path : {prog + "\\ISO\\Boot\\boot.sdi", prog + "\\etfsboot.com", prog + "\\efisys.bin",
                                    prog + "\\ISO\\efi\\microsoft\\boot\\BCD", prog + "\\ISO\\bootmgr.efi"}) {
        const size_t next = log.find("  | " + path, at);
        EXPECT_NE(next, std::string::npos) << path << "\n" << log;
        if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(log.find("boot*.efi"), std::string::npos);

    // Everything there: no warning, nothing listed.
    Fixture whole;
    for (const wchar_t* file : {L"ISO\\Boot\\BCD", L"ISO\\Boot\\boot.sdi", L"etfsboot.com", L"ISO\\bootmgr"})
        Plant(whole.Prog(file), "x");
    BuildRun& complete = whole.Run(kProjectQFWinRE, kBuildBootFile);
    CheckMediaLayout(complete);
    EXPECT_FALSE(complete.warnings);
    EXPECT_EQ(whole.Log().find("Warning"), std::string::npos) << whole.Log();
}

std::string Utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST(BootMediaStages, PresselConfigStaysUtf16AndIsNeverMade) {
    Fixture f;
    const std::wstring cfg = f.Prog(L"pressel.cfg");
    Plant(cfg, Utf16("[General]\r\nLanguage=1\r\n[CONFIG]\r\nprod=old\r\nkeep=1\r\n"));
    Plant(f.Prog(L"ISO\\sources\\boot.wim"), std::string(1000, 'w'));
    Plant(f.dir.File(L"custom.bin"), "custom efisys");
    Plant(f.Prog(L"efisys.bin"), "image efisys");
    f.config.efiSysBinFile = f.dir.File(L"custom.bin");
    f.config.corvaneVersion = VersionOf(3, 1, 0, 0);
    WritePresselConfig(f.Run(kProjectQFWinRE, kBuildBootMedia));
    const std::string bytes = Content(cfg);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Content(f.Prog(L"efisys.bin")), "custom efisys");
    SettingsFile read(cfg);
    ASSERT_TRUE(read.IsOpen());
    EXPECT_EQ(read.ReadText(L"General", L"Language", L""), L"1");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"keep", L""), L"1");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"BaseNEB", L""), L"etfsboot.com,O");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"cdlabel", L""), L"QFWINRE");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"prod", L""), L"QFWinRE with Corvane V3");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"multipart", L""), L"750");
    EXPECT_EQ(read.ReadText(L"CONFIG", L"welcome", L""),
              L"Welcome to QFWinRE bootable media setup.\\n\\nThis wizard will guide you through the steps required "
              L"to create bootable media for QFWinRE.\\n\\nClick Next to begin...");

    // The five keys in their order, after what was there.
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    size_t at = text.find(L"keep=1");
    for (const wchar_t* key : {L"BaseNEB=", L"welcome=", L"cdlabel=", L"multipart="}) {
        const size_t next = text.find(key);
        EXPECT_NE(next, std::wstring::npos) << WideToUtf8(key);
        EXPECT_GT(next, at) << WideToUtf8(key);
        at = next;
    }

    // QFWinPE, and no pressel.cfg: none is made.
    Fixture none;
    none.config.corvaneVersion = VersionOf(2, 0, 0, 0);
    WritePresselConfig(none.Run(kProjectQFWinPE, kBuildBootMedia));
    EXPECT_FALSE(Exists(none.Prog(L"pressel.cfg")));
    Plant(none.Prog(L"pressel.cfg"), Utf16("[CONFIG]\r\n"));
    WritePresselConfig(*none.run);
    SettingsFile pe(none.Prog(L"pressel.cfg"));
    EXPECT_EQ(pe.ReadText(L"CONFIG", L"BaseNEB", L""), L"etfsboot.com");
    EXPECT_EQ(pe.ReadText(L"CONFIG", L"cdlabel", L""), L"QFWINPE");
    EXPECT_EQ(pe.ReadText(L"CONFIG", L"prod", L""), L"QFWinPE with Corvane V2");
}

TEST(BootMediaStages, KitMedia) {
    // An AIK for AMD64 with the boot prompt on: its EFI tree, bootfix.bin and the prompting EFI image.
    {
        Fixture f;
        const std::wstring media = f.dir.File(L"aik\\Tools\\PETools\\amd64");
        for (const wchar_t* file : {L"bootmgr", L"bootmgr.efi", L"boot\\BCD", L"boot\\bootfix.bin",
                                    L"boot\\etfsboot.com", L"boot\\efisys.bin", L"boot\\efisys_noprompt.bin",
                                    L"EFI\\boot\\bootx64.efi"})
            Plant(media + L"\\" + file, "aik " + WideToUtf8(file));
        f.config.kitKind = kKitAIK;
        f.config.kitMediaFolder = media;
        f.config.architecture = kArchAmd64;
        f.config.bootPrompt = true;
        BuildRun& run = f.Run(kProjectQFWinPE, kBuildBootMedia);
        ResetIsoTree(run);
        CopyKitMedia(run);
        EXPECT_EQ(Content(f.Prog(L"ISO\\bootmgr.efi")), "aik bootmgr.efi");
        EXPECT_EQ(Content(f.Prog(L"ISO\\boot\\bootfix.bin")), "aik boot\\bootfix.bin");
        EXPECT_EQ(Content(f.Prog(L"ISO\\EFI\\boot\\bootx64.efi")), "aik EFI\\boot\\bootx64.efi");
        EXPECT_EQ(Content(f.Prog(L"etfsboot.com")), "aik boot\\etfsboot.com");
        EXPECT_EQ(Content(f.Prog(L"efisys.bin")), "aik boot\\efisys.bin");
        EXPECT_FALSE(Exists(f.Prog(L"efisys_noprompt.bin")));
    }
    // An ADK whose media lack the chosen language: no language folder, no bcdedit run.
    {
        Fixture f;
        const std::wstring pe = f.dir.File(L"adk\\Windows Preinstallation Environment\\x86");
        const std::wstring oscdimg = f.dir.File(L"adk\\Deployment Tools\\x86\\Oscdimg");
        for (const wchar_t* file : {L"bootmgr", L"bootmgr.efi", L"bootmgr.old.txt", L"Boot\\BCD",
                                    L"Boot\\bootfix.bin", L"EFI\\Boot\\bootia32.efi", L"fr-fr\\bootmgr.exe.mui"})
            Plant(pe + L"\\Media\\" + file, "adk " + WideToUtf8(file));
        for (const wchar_t* file : {L"etfsboot.com", L"efisys.bin", L"efisys_noprompt.bin"})
            Plant(oscdimg + L"\\" + file, "oscdimg " + WideToUtf8(file));
        ::CreateDirectoryW((pe + L"\\en-us").c_str(), nullptr);
        f.config.kitKind = kKitADK;
        f.config.kitMediaFolder = pe + L"\\en-us";
        f.config.dismFolder = f.dir.File(L"adk\\Deployment Tools\\amd64\\DISM");
        f.config.architecture = kArchX86;
        f.config.languagePack = L"de-de";
        g_startFailures.clear();
        BuildRun& run = f.Run(kProjectQFWinPE, kBuildBootMedia);
        ResetIsoTree(run);
        CopyKitMedia(run);
        EXPECT_EQ(Content(f.Prog(L"ISO\\bootmgr")), "adk bootmgr");
        EXPECT_EQ(Content(f.Prog(L"ISO\\bootmgr.old.txt")), "adk bootmgr.old.txt");
        EXPECT_EQ(Content(f.Prog(L"ISO\\EFI\\Boot\\bootia32.efi")), "adk EFI\\Boot\\bootia32.efi");
        EXPECT_FALSE(Exists(f.Prog(L"ISO\\boot\\bootfix.bin")));
        EXPECT_FALSE(Exists(f.Prog(L"ISO\\de-de")));
        EXPECT_FALSE(Exists(f.Prog(L"ISO\\fr-fr")));
        // The build's architecture picks Oscdimg, whichever DISM runs.
        EXPECT_EQ(Content(f.Prog(L"etfsboot.com")), "oscdimg etfsboot.com");
        EXPECT_EQ(Content(f.Prog(L"efisys.bin")), "oscdimg efisys_noprompt.bin");
        EXPECT_FALSE(Exists(f.Prog(L"efisys_noprompt.bin")));
        EXPECT_TRUE(g_startFailures.empty());
    }
}

TEST(BootMediaStages, BootFileNotCreated) {
    // No varnumw.exe: nothing makes the file; the command file goes again.
    Fixture f;
    Plant(f.Prog(L"ISO\\sources\\boot.wim"), "wim");
    f.config.unattended = true;
    BuildRun& run = f.Run(kProjectQFWinRE, kBuildBootFile);
    CreateBootFile(run);
    EXPECT_TRUE(run.failed);
    EXPECT_EQ(run.failureText, L"Error: Boot file not created");
    EXPECT_FALSE(Exists(f.Prog(L"tmpscript.run")));
    EXPECT_FALSE(Exists(f.Prog(L"Boot QFWinRE Boot File.cmd")));
    EXPECT_NE(f.Log().find("Creating boot file QFWinRE.bin"), std::string::npos) << f.Log();
    EXPECT_FALSE(g_startFailures.empty());

    // An old boot file held open is not taken for a new one, and no script runs.
    Fixture held;
    Plant(held.Prog(L"QFWinPE.bin"), "old boot file");
    Plant(held.Prog(L"Boot QFWinPE Boot File.cmd"), "old command file");
    HANDLE file = ::CreateFileW(held.Prog(L"QFWinPE.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    g_startFailures.clear();
    BuildRun& heldRun = held.Run(kProjectQFWinPE, kBuildBootFile);
    CreateBootFile(heldRun);
    ::CloseHandle(file);
    EXPECT_TRUE(heldRun.failed);
    EXPECT_EQ(heldRun.failureText, L"Error: Boot file not created");
    EXPECT_TRUE(g_startFailures.empty());
    EXPECT_FALSE(Exists(held.Prog(L"tmpscript.run")));
    EXPECT_EQ(held.Log().find("Boot file created"), std::string::npos);
}

}  // namespace
