#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "app/SettingsLoad.h"
#include "build/BuildConfig.h"
#include "build/BuildOptionsLoad.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "process/SettingsSchema.h"
#include "support/TestFiles.h"
#include "tools/ToolsTestSupport.h"

using namespace qf;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A program folder holding QFWinPE.ini with the given content.
struct ProgramFolder {
    TempDir dir;
    std::wstring Ini(const std::string& content) const {
        std::wstring path = dir.File(L"QFWinPE.ini");
        WriteBytes(path, content);
        return path;
    }
};

BuildConfig LoadInto(BuildConfig config, const ProgramFolder& folder, const std::string& content) {
    SettingsFile file(folder.Ini(content));
    EXPECT_TRUE(file.IsOpen());
    config.programFolder = folder.dir.Path();
    LoadBuildOptions(file, DefaultBuildConfig(), config);
    return config;
}

BuildConfig Load(const std::string& content) {
    ProgramFolder folder;
    return LoadInto(BuildConfig(), folder, content);
}

std::string Options(const std::string& lines) { return "[Options]\r\n" + lines; }

// Sets every bound field to something the defaults do not hold.
void Disturb(BuildConfig& config) {
    for (const BuildOptionField& f : BuildOptionFields())
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(config.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    config.*member = !(config.*member);
                else if constexpr (std::is_same_v<T, int>)
                    config.*member += 7;
                else
                    config.*member = L"stale";
            },
            f.field);
}

bool SameField(const BuildConfig& a, const BuildConfig& b, const BuildOptionField& f) {
    return std::visit([&](auto member) { return a.*member == b.*member; }, f.field);
}

}  // namespace

// Each key of the schema's [Options] section, and the DISM and folder keys,
// land in exactly one field; a key left out would never be loaded.
TEST(BuildOptions, EveryOptionsKeyIsBoundOnce) {
    std::set<int> bound;
    for (const BuildOptionField& f : BuildOptionFields())
        EXPECT_TRUE(bound.insert(static_cast<int>(f.id)).second) << Narrow(Setting(f.id).key);
    for (const SettingDef& def : SettingsSchema())
        if (std::wstring(def.section) == kSectionOptions || std::wstring(def.section) == kSectionPaths) {
            EXPECT_TRUE(bound.count(static_cast<int>(def.id))) << "not loaded: " << Narrow(def.key);
        }
    for (SettingId id : {SettingId::UseDismAPI, SettingId::DismControl, SettingId::UseInstalledDism,
                         SettingId::UseDismx64, SettingId::DismForceUnsigned})
        EXPECT_TRUE(bound.count(static_cast<int>(id))) << Narrow(Setting(id).key);
}

TEST(BuildOptions, ConstructorDefaults) {
    const BuildConfig& d = DefaultBuildConfig();
    EXPECT_EQ(d.projectType, kProjectQFWinRE);
    EXPECT_EQ(d.buildType, kBuildBootMedia);
    EXPECT_EQ(d.architecture, kArchAmd64);
    EXPECT_FALSE(d.qfWinPEBootFile);
    EXPECT_FALSE(d.unattended);
    EXPECT_TRUE(BuildGuidIsZero(d));
    EXPECT_EQ(d.buildIdText, L"");
    EXPECT_EQ(d.screenResolution, L"-m3");
    EXPECT_TRUE(d.addDrivers);
    EXPECT_TRUE(d.addFontSupport);
    EXPECT_TRUE(d.optimizeWinREWim);
    EXPECT_FALSE(d.optimizeWim);
    EXPECT_EQ(d.mouseSpeed, 10);
    EXPECT_TRUE(d.mousePrecision);
    EXPECT_TRUE(d.useDismApi);
    EXPECT_TRUE(d.dismForceUnsigned);
    EXPECT_FALSE(d.useInstalledDism);
    EXPECT_EQ(d.cvwBootWimFolderName, L"CVW_BootWIM");
    EXPECT_EQ(d.buildSourceText, L"Unknown");
    EXPECT_EQ(d.kitKind, kNoKit);
    EXPECT_TRUE(d.driverClassRules.empty());
    EXPECT_NE(&PrimaryBuildConfig(), &DefaultBuildConfig());
}

// The records are made before start-up chooses the language library; their
// "Unknown" build source text is loaded again after the choice.
TEST(BuildConfig, BuildSourceTextFollowsTheChosenLanguage) {
    ASSERT_TRUE(ResourceText::SelectLanguage(L"de"));
    LoadBuildConfigTexts();
    EXPECT_EQ(PrimaryBuildConfig().buildSourceText, L"Unbekannt");
    EXPECT_EQ(DefaultBuildConfig().buildSourceText, L"Unbekannt");
    ASSERT_TRUE(ResourceText::SelectLanguage(L"en"));
    LoadBuildConfigTexts();
    EXPECT_EQ(PrimaryBuildConfig().buildSourceText, L"Unknown");
    EXPECT_EQ(DefaultBuildConfig().buildSourceText, L"Unknown");
}

// A file without [Options] (or no readable file at all) gives every field the
// defaults record's value, whatever the record held before; the package list
// and image language of the last build are emptied.
TEST(BuildOptions, NoOptionsSectionGivesEveryDefault) {
    ProgramFolder folder;
    for (bool fileExists : {true, false}) {
        BuildConfig config;
        Disturb(config);
        config.packages.Add(L"C:\\kit\\WinPE-WMI.cab");
        config.imageLanguage = L"de-de";
        config.timeZoneName = L"stale";
        if (fileExists) {
            config = LoadInto(config, folder, "[General]\r\nLog=1\r\n");
        } else {
            SettingsFile file(folder.dir.File(L"missing.ini"));
            ASSERT_FALSE(file.IsOpen());
            LoadBuildOptions(file, DefaultBuildConfig(), config);
        }
        for (const BuildOptionField& f : BuildOptionFields())
            if (f.id != SettingId::BuildID) {
                EXPECT_TRUE(SameField(config, DefaultBuildConfig(), f)) << Narrow(Setting(f.id).key);
            }
        EXPECT_TRUE(config.packages.Empty());
        EXPECT_EQ(config.imageLanguage, L"");
        EXPECT_EQ(config.timeZoneName, L"");
        EXPECT_EQ(config.mouseSpeed, 10);
        EXPECT_EQ(config.screenResolution, L"-m3");
        EXPECT_EQ(config.driverClassRules.size(), 4u);
    }
}

// Values outside a key's range take the defaults record's field.
TEST(BuildOptions, RangeChecks) {
    struct Case {
        const char* line;
        int BuildConfig::*field;
        int expected;
    };
    const Case cases[] = {
        {"MouseCursorType=7", &BuildConfig::mouseCursorType, 0},
        {"MouseCursorType=4", &BuildConfig::mouseCursorType, 4},
        {"MouseSpeed=25", &BuildConfig::mouseSpeed, 10},
        {"MouseSpeed=-1", &BuildConfig::mouseSpeed, 10},
        {"MouseSpeed=0", &BuildConfig::mouseSpeed, 0},
        {"MouseSpeed=20", &BuildConfig::mouseSpeed, 20},
        {"MouseCursorSize=9", &BuildConfig::mouseCursorSize, 0},
        {"MouseCursorSize=8", &BuildConfig::mouseCursorSize, 8},
        {"ScreenDPI=130", &BuildConfig::screenDpi, 0},
        {"ScreenDPI=144", &BuildConfig::screenDpi, 144},
        {"ScreenDPI=288", &BuildConfig::screenDpi, 288},
        {"WinREBootFiles=4", &BuildConfig::bootFilesSource, kBootFilesAutomatic},
        {"WinREBootFiles=3", &BuildConfig::bootFilesSource, kBootFilesPreferImage},
        {"WiFiExportType=3", &BuildConfig::wifiExportType, 0},
    };
    for (const Case& c : cases) {
        BuildConfig config = Load(Options(std::string(c.line) + "\r\n"));
        EXPECT_EQ(config.*c.field, c.expected) << c.line;
    }
    EXPECT_TRUE(Load(Options("WinRESource=1\r\n")).useSelectedWim);
    EXPECT_FALSE(Load(Options("WinRESource=2\r\n")).useSelectedWim);
}

TEST(BuildOptions, BuildScriptHideAndLogNeedTheirSwitches) {
    struct Case {
        int script, hide, log;
        bool wantScript, wantHide, wantLog;
    };
    const Case cases[] = {
        {0, 1, 1, false, false, false},
        {1, 0, 1, true, false, false},
        {1, 1, 0, true, true, false},
        {1, 1, 1, true, true, true},
    };
    for (const Case& c : cases) {
        std::string lines = "BuildScript=" + std::to_string(c.script) + "\r\nBuildScriptHide=" +
                            std::to_string(c.hide) + "\r\nBuildScriptLog=" + std::to_string(c.log) + "\r\n";
        BuildConfig config = Load(Options(lines));
        EXPECT_EQ(config.buildScript, c.wantScript) << lines;
        EXPECT_EQ(config.buildScriptHide, c.wantHide) << lines;
        EXPECT_EQ(config.buildScriptLog, c.wantLog) << lines;
    }
}

TEST(BuildOptions, TimeZoneNumberLooksUpTheTable) {
    struct Case {
        const char* value;
        const wchar_t* code;
        const wchar_t* name;
        const wchar_t* display;
    };
    const Case cases[] = {
        {"38", L"38", L"W. Europe Standard Time",
         L"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
        {"1", L"1", L"Dateline Standard Time", L"(UTC-12:00) International Date Line West"},
        {"98", L"98", L"Tonga Standard Time", L"(UTC+13:00) Nuku'alofa"},
        {"99", L"", L"", L""},
        {"0", L"", L"", L""},
        {"Berlin", L"", L"", L""},
        {"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        BuildConfig config = Load(Options(std::string("TimeZone=") + c.value + "\r\n"));
        EXPECT_EQ(config.timeZoneCode, c.code) << c.value;
        EXPECT_EQ(config.timeZoneName, c.name) << c.value;
        EXPECT_EQ(config.timeZoneDisplay, c.display) << c.value;
    }
}

// The user's BuildID replaces the generated one and zeroes the GUID, which
// later marks the image as a custom build; without it the text is the GUID's.
TEST(BuildOptions, BuildIdRule) {
    ProgramFolder folder;
    BuildConfig config;
    ASSERT_TRUE(NewBuildGuid(config));
    ASSERT_FALSE(BuildGuidIsZero(config));
    const auto guid = config.buildGuid;

    BuildConfig generated = LoadInto(config, folder, Options("BuildID=\r\n"));
    EXPECT_EQ(generated.buildGuid, guid);
    EXPECT_EQ(generated.buildIdText, BuildGuidText(guid));
    ASSERT_EQ(generated.buildIdText.size(), 38u);
    EXPECT_EQ(generated.buildIdText.front(), L'{');
    EXPECT_EQ(generated.buildIdText[9], L'-');
    EXPECT_EQ(generated.buildIdText.back(), L'}');

    BuildConfig custom = LoadInto(config, folder, Options("BuildID=  Site-7 rescue  \r\n"));
    EXPECT_EQ(custom.buildIdText, L"Site-7 rescue");
    EXPECT_TRUE(BuildGuidIsZero(custom));
}

// A BuildID becomes part of a file name (the build ID marker): a value that
// could reach another folder, that Windows refuses or alters is dropped with
// a warning, and the generated ID stays.
TEST(BuildOptions, BuildIdThatCannotBePartOfAFileName) {
    struct Case {
        std::wstring value;
        bool usable;
    } cases[] = {
        {L"Site-7 rescue", true}, {L"v1.2_\u00dcbung", true}, {L"{3F2504E0-4F89-11D3}", true}, {L".hidden", true},
        {std::wstring(kMaxBuildIdLength, L'a'), true},
        {L"..\\..\\x", false}, {L"\\", false}, {L"a/b", false}, {L"C:x", false}, {L"..", false}, {L"a..b", false},
        {L"x.", false}, {L"x ", false}, {L"a<b", false}, {L"a>b", false}, {L"a|b", false}, {L"a?b", false},
        {L"a*b", false}, {L"a\"b", false}, {L"tab\there", false}, {std::wstring(1, L'\x1f'), false},
        {std::wstring(kMaxBuildIdLength + 1, L'a'), false}, {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUsableBuildId(c.value), c.usable) << Narrow(c.value);

    qf::test::LogSandbox log;
    ProgramFolder folder;
    BuildConfig config;
    ASSERT_TRUE(NewBuildGuid(config));
    const auto guid = config.buildGuid;
    BuildConfig refused = LoadInto(config, folder, Options("BuildID=..\\..\\x\r\n"));
    EXPECT_EQ(refused.buildIdText, BuildGuidText(guid));
    EXPECT_EQ(refused.buildGuid, guid);  // not a custom build
    EXPECT_NE(log.Text().find(" - Warning: BuildID cannot be part of a file name, the generated build ID is used "
                              "instead (..\\..\\x)\r\n"),
              std::string::npos)
        << log.Text();
}

// The registry text form in the byte order of the GUID structure.
TEST(BuildOptions, BuildGuidText) {
    std::array<uint8_t, kBuildGuidBytes> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 0x11);
    EXPECT_EQ(BuildGuidText(bytes), L"{33221100-5544-7766-8899-AABBCCDDEEFF}");
    EXPECT_EQ(BuildGuidText({}), L"{00000000-0000-0000-0000-000000000000}");
}

TEST(BuildOptions, EfiSysBinFileResolution) {
    EXPECT_EQ(EfiSysBinPath(L"efi\\custom.bin", L"C:\\QF"), L"C:\\QF\\efi\\custom.bin");
    EXPECT_EQ(EfiSysBinPath(L"\\boot\\efisys.bin", L"C:\\QF"), L"\\boot\\efisys.bin");
    EXPECT_EQ(EfiSysBinPath(L"D:\\efi.bin", L"C:\\QF"), L"D:\\efi.bin");
    EXPECT_EQ(EfiSysBinPath(L"D:efi.bin", L"C:\\QF"), L"D:efi.bin");
    EXPECT_EQ(EfiSysBinPath(L"", L"C:\\QF"), L"");

    ProgramFolder folder;
    ASSERT_TRUE(::CreateDirectoryW(folder.dir.File(L"efi").c_str(), nullptr));
    WriteBytes(folder.dir.File(L"efi\\custom.bin"), "EFI");
    EXPECT_EQ(LoadInto(BuildConfig(), folder, Options("EfiSysBinFile=efi\\custom.bin\r\n")).efiSysBinFile,
              folder.dir.File(L"efi\\custom.bin"));
    EXPECT_EQ(LoadInto(BuildConfig(), folder, Options("EfiSysBinFile=efi\\missing.bin\r\n")).efiSysBinFile, L"");
    // A folder of that name is not a file.
    EXPECT_EQ(LoadInto(BuildConfig(), folder, Options("EfiSysBinFile=efi\r\n")).efiSysBinFile, L"");
    std::string full = Narrow(folder.dir.File(L"efi\\custom.bin"));
    EXPECT_EQ(LoadInto(BuildConfig(), folder, Options("EfiSysBinFile=" + full + "\r\n")).efiSysBinFile,
              folder.dir.File(L"efi\\custom.bin"));
}

TEST(BuildOptions, DismKeysAndConsoleBit) {
    BuildConfig config = Load(
        "[General]\r\nUseDismAPI=0\r\nDismControl=2\r\nConsoleOpts=1\r\nUseInstalledDism=1\r\nUseDismx64=1\r\n"
        "DismForceUnsigned=0\r\n");
    EXPECT_FALSE(config.useDismApi);
    EXPECT_EQ(config.dismControl, 0x12);
    EXPECT_TRUE(config.useInstalledDism);
    EXPECT_TRUE(config.useDismx64);
    EXPECT_FALSE(config.dismForceUnsigned);
    EXPECT_EQ(Load("[General]\r\nConsoleOpts=2\r\n").dismControl, 0);
}

TEST(BuildOptions, FoldersFromPaths) {
    BuildConfig config = Load(
        "[Paths]\r\nCVW=C:\\Program Files\\Corvane\r\nOstrane=D:\\Ostrane\r\nVarnum=E:\\V\r\nSource=F:\\ADK\r\n"
        "WinRESourceWIM=G:\\winre.wim\r\n[Options]\r\nWinRESource=1\r\n");
    EXPECT_EQ(config.corvaneFolder, L"C:\\Program Files\\Corvane");
    EXPECT_EQ(config.ostraneFolder, L"D:\\Ostrane");
    EXPECT_EQ(config.varnumFolder, L"E:\\V");
    EXPECT_EQ(config.kitSourceFolder, L"F:\\ADK");
    EXPECT_EQ(config.selectedWim, L"G:\\winre.wim");
    EXPECT_TRUE(config.useSelectedWim);
}

// What a build run changed (pause, optimize flags, MBR reset, startnet, the
// build script, installed drivers, the boot files source, the DISM API)
// comes back from the settings at the next load; the build choice stays.
TEST(BuildOptions, ReloadUndoesARunsChanges) {
    ProgramFolder folder;
    std::string ini = Options(
        "PauseBuild=1\r\nOptimizeWIM=1\r\nOptimizeWinREWIM=1\r\nMBRReset=1\r\nUseStartnetCmd=1\r\n"
        "BuildScript=1\r\nAddInstalledDrivers=1\r\nWinREBootFiles=0\r\n") + "[General]\r\nUseDismAPI=1\r\n";
    BuildConfig config = LoadInto(BuildConfig(), folder, ini);
    config.buildType = kBuildBootFile;
    config.unattended = true;
    config.pauseBuild = config.optimizeWim = config.optimizeWinREWim = config.mbrReset = false;
    config.useStartnetCmd = config.buildScript = config.addInstalledDrivers = config.useDismApi = false;
    config.bootFilesSource = kBootFilesPreferHost;
    config.packages.Add(L"C:\\kit\\a.cab");
    config.imageLanguage = L"en-us";

    config = LoadInto(config, folder, ini);
    EXPECT_TRUE(config.pauseBuild && config.optimizeWim && config.optimizeWinREWim && config.mbrReset);
    EXPECT_TRUE(config.useStartnetCmd && config.buildScript && config.addInstalledDrivers && config.useDismApi);
    EXPECT_EQ(config.bootFilesSource, kBootFilesAutomatic);
    EXPECT_TRUE(config.packages.Empty());
    EXPECT_EQ(config.imageLanguage, L"");
    EXPECT_EQ(config.buildType, kBuildBootFile);
    EXPECT_TRUE(config.unattended);
}

TEST(BuildOptions, PrimaryLoadTakesTheProgramFolders) {
    ProgramFolder folder;
    WriteBytes(folder.dir.File(L"efisys_custom.bin"), "EFI");
    ProgramPaths saved = Process().paths;
    Process().paths.programFolder = folder.dir.Path();
    Process().paths.configFolder = folder.dir.Path() + L"\\config";
    Process().paths.dismLogPath = folder.dir.Path() + L"\\DISM.log";
    SettingsFile file(folder.Ini(Options("EfiSysBinFile=efisys_custom.bin\r\n")));
    LoadBuildOptions(file);
    Process().paths = saved;
    const BuildConfig& primary = PrimaryBuildConfig();
    EXPECT_EQ(primary.programFolder, folder.dir.Path());
    EXPECT_EQ(primary.configFolder, folder.dir.Path() + L"\\config");
    EXPECT_EQ(primary.dismLogPath, folder.dir.Path() + L"\\DISM.log");
    EXPECT_EQ(primary.efiSysBinFile, folder.dir.File(L"efisys_custom.bin"));
    EXPECT_EQ(DefaultBuildConfig().efiSysBinFile, L"");
}

// Loading the general settings, read or not, never keeps a CVW build type.
TEST(BuildOptions, GeneralSettingsLoadResetsCvwBuildTypes) {
    struct Case {
        int before, after;
    };
    const Case cases[] = {{kBuildCvwBootWim, kBuildBootMedia}, {kBuildCvwWinRE, kBuildBootMedia},
                          {kBuildModifyWinRE, kBuildModifyWinRE}, {kBuildBootFile, kBuildBootFile}};
    TempDir dir;
    WriteBytes(dir.File(L"QFWinPE.ini"), "[General]\r\nLog=0\r\n");
    for (const Case& c : cases)
        for (const std::wstring& path : {dir.File(L"QFWinPE.ini"), dir.File(L"missing.ini")}) {
            PrimaryBuildConfig().buildType = c.before;
            LoadGeneralSettings(path);
            EXPECT_EQ(PrimaryBuildConfig().buildType, c.after) << c.before;
        }
    PrimaryBuildConfig().buildType = kBuildBootMedia;
}
