#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DefaultSettingsFile.h"
#include "app/SettingsImport.h"
#include "app/SettingsPreparation.h"
#include "core/BuildLog.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "process/ProcessState.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::Exists;
using qf::test::ReadBytes;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// The first run's QFWinPE.ini, written out here independently of the schema.
const std::string kFirstRunIni = Lines({
    "[Options]", "ScreenResolution=-m3", "PauseBuild=0", "UseStartnetCmd=0", "BootPrompt=0", "TimeZone=",
    "LanguagePack=", "InputLocale=", "ScreenDPI=0", "AddDrivers=1", "AddInstalledDrivers=0", "OptimizeWIM=0",
    "InitScript=0", "InitScriptHide=0", "RunScript=0", "RunScriptHide=0", "BuildScript=0", "BuildScriptHide=0",
    "BuildScriptLog=0", "WiFiExportProfiles=0", "WiFiExportType=0", "WiFiExportClearText=0",
    "WiFiAutoConnect=0", "MouseSpeed=10", "MousePrecision=1", "MouseSwap=0", "",
    "[Paths]", "CVW=", "Ostrane=", "Varnum=", "Source=", "",
    "[General]", "Log=1", "LogReset=0", "UseDismAPI=1", "UseInstalledDism=0", "UseDismx64=0",
    "DismForceUnsigned=1", "DismSaveLog=0", "DismLogReset=1", "IgnoreWarnings=0", "NoUSBLimit=0",
    "Win7PEUSB3=1", "SkipWinREStatusCheck=0", "BootWIMPromptRestart=1", "BootWIMForceRestart=0",
    "BootWIMIgnoreDrvType=0", "BootWIMMatchDrvLetters=0",
});

const std::string kLauncherIni = Lines({"[Options]", "Mode=0", "RunWpeinit=1", "MaxSearchTime=30", "Log=0"});
const std::string kStartnet = Lines({"@echo off", "wpeinit"});

// A program folder with the launcher's files, a log, and the paths that
// start-up would form for it.
class Preparation : public ::testing::Test {
protected:
    void SetUp() override {
        paths_.programFolder = dir_.Path();
        paths_.settingsPath = dir_.File(L"QFWinPE.ini");
        paths_.configFolder = dir_.File(L"config");
        WriteBytes(dir_.File(L"QFLauncher.ini"), kLauncherIni);
        WriteBytes(dir_.File(L"startnet.cmd"), kStartnet);
        savedLog_ = BuildLog::Settings();
        savedLogPath_ = BuildLog::Path();
        BuildLog::SetPath(dir_.File(L"QFWinPE.log"));
        BuildLog::SetSettings({true, false, 1});
    }
    void TearDown() override {
        BuildLog::SetSettings(savedLog_);
        BuildLog::SetPath(savedLogPath_);
    }
    std::wstring File(const std::wstring& name) const { return dir_.File(name); }
    void Put(const std::wstring& name, const std::string& bytes) { WriteBytes(dir_.File(name), bytes); }
    std::string Value(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
        SettingsFile f(dir_.File(file));
        std::wstring v;
        f.Read(section, key, v);
        return std::string(v.begin(), v.end());
    }
    // The texts of the log lines, after the time.
    std::vector<std::string> LogTexts() {
        std::string bytes = ReadBytes(dir_.File(L"QFWinPE.log"));
        std::vector<std::string> texts;
        if (bytes == "<missing>") return texts;
        size_t at = 3;
        while (at < bytes.size()) {
            size_t end = bytes.find("\r\n", at);
            std::string line = bytes.substr(at, end - at);
            texts.push_back(line.substr(line.find(" - ") + 3));
            at = end + 2;
        }
        return texts;
    }

    TempDir dir_;
    ProgramPaths paths_;
    LogSettings savedLog_;
    std::wstring savedLogPath_;
};

}  // namespace

TEST_F(Preparation, FirstRunWritesTheDefaultFileAndCopiesTheLauncherFiles) {
    EXPECT_EQ(WideToUtf8(DefaultSettingsText()), kFirstRunIni);
    SettingsPreparation r = PrepareSettingsFile(paths_);
    EXPECT_TRUE(r.created);
    EXPECT_FALSE(r.savedImported);
    EXPECT_FALSE(r.legacyImported);
    EXPECT_EQ(ReadBytes(File(L"QFWinPE.ini")), kFirstRunIni);
    EXPECT_EQ(ReadBytes(File(L"config\\QFLauncher.ini")), kLauncherIni);
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), kStartnet);
    EXPECT_FALSE(Exists(File(L"QFWinPE.ini_tmp")));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Creating QFWinPE.INI (using default values)",
                                                     "File copied to config folder: QFLauncher.ini",
                                                     "File copied to config folder: startnet.cmd"}));
}

TEST_F(Preparation, AnExistingFileIsLeftAloneAndNothingIsImported) {
    const std::string mine = "[Options]\r\nMouseSpeed=3\r\n";
    Put(L"QFWinPE.ini", mine);
    Put(L"SavedSettings.ini", "[Options]\r\nUseSavedSettings=1\r\n[Script_Options]\r\nScreenResolution=-m9\r\n");
    Put(L"QFWinRE.cmd", "set cvwpath=C:\\CVW\r\n");
    Put(L"InitScript.cmd", "echo init\r\n");
    ::CreateDirectoryW(File(L"config").c_str(), nullptr);
    Put(L"config\\QFLauncher.ini", "[Options]\r\nMode=2\r\n");
    SettingsPreparation r = PrepareSettingsFile(paths_);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(ReadBytes(File(L"QFWinPE.ini")), mine);
    EXPECT_FALSE(Exists(File(L"config\\InitScript.cmd")));
    // The launcher files are always completed, never overwritten.
    EXPECT_EQ(ReadBytes(File(L"config\\QFLauncher.ini")), "[Options]\r\nMode=2\r\n");
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), kStartnet);
}

TEST_F(Preparation, SavedSettingsWinOverALegacyScript) {
    Put(L"SavedSettings.ini",
        Lines({"[Options]", "UseSavedSettings=1", "[Script_Options]", "ScreenResolution= -m1 ", "TimeZone=38",
               "ScreenDPI=", "cvwpath=D:\\Corvane", "sourcepath=C:\\ADK", "[QFLauncher_Options]", "Mode=3",
               "Log=", "MatchDrives=1", "[QFLauncher_Menu]", "DisplayCount=4", "ItemCount=2",
               "[QFLauncher_Menu_Item_1]", "Name=Explorer", "Path=X:\\explorer.exe", "Path64=",
               "[QFLauncher_Menu_Item_2]", "Name=Notepad", "Path64=X:\\x64\\notepad.exe"}));
    Put(L"QFWinRE.cmd", Lines({"set cvwpath=C:\\Legacy", "set screenresolution=-m7"}));
    SettingsPreparation r = PrepareSettingsFile(paths_);
    EXPECT_TRUE(r.savedImported);
    EXPECT_FALSE(r.legacyImported);
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"ScreenResolution"), "-m1");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"TimeZone"), "38");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"ScreenDPI"), "0");  // empty saved values are skipped
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Paths", L"CVW"), "D:\\Corvane");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Paths", L"Source"), "C:\\ADK");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"General", L"Win7PEUSB3"), "1");

    // The launcher's settings go to the config folder's copy of QFLauncher.ini.
    const std::wstring launcher = L"config\\QFLauncher.ini";
    EXPECT_EQ(Value(launcher, L"Options", L"Mode"), "3");
    EXPECT_EQ(Value(launcher, L"Options", L"Log"), "0");  // write-empty off: the copy's value stays
    EXPECT_EQ(Value(launcher, L"Options", L"MaxSearchTime"), "");  // write-empty on: emptied
    EXPECT_EQ(Value(launcher, L"Options", L"MatchDrives"), "1");
    EXPECT_EQ(Value(launcher, L"Menu", L"DisplayCount"), "4");
    EXPECT_EQ(Value(launcher, L"Menu", L"ItemCount"), "2");
    EXPECT_EQ(Value(launcher, L"Menu_Item_1", L"Name"), "Explorer");
    EXPECT_EQ(Value(launcher, L"Menu_Item_1", L"Path"), "X:\\explorer.exe");
    EXPECT_EQ(Value(launcher, L"Menu_Item_2", L"Path64"), "X:\\x64\\notepad.exe");
    std::string launcherText = ReadBytes(File(launcher));
    EXPECT_NE(launcherText.find("[Menu_Item_2]\r\nName=Notepad\r\nPath=\r\n"), std::string::npos) << launcherText;
    EXPECT_EQ(launcherText.find("Path64=\r\n"), std::string::npos) << "an empty Path64 is not written";

    std::vector<std::string> log = LogTexts();
    EXPECT_EQ(log, (std::vector<std::string>{"Creating QFWinPE.INI (using default values)",
                                              "Importing settings from SavedSettings.ini",
                                              "Importing saved QFLauncher.ini file", "Importing saved startnet.cmd file",
                                              "File copied to config folder: startnet.cmd"}));
}

TEST_F(Preparation, WithoutUseSavedSettingsTheLegacyScriptIsImported) {
    Put(L"SavedSettings.ini", "[Options]\r\nUseSavedSettings=0\r\n[Script_Options]\r\nScreenResolution=-m9\r\n");
    Put(L"QFWinRE.cmd", Lines({"@echo off", "SET CVWPATH=C:\\Program Files\\Corvane ", "set ostranepath=",
                               "set timezone=36", "set qfpath=%~dp0", "set varnumpath=C:\\After"}));
    Put(L"QFWinPE.cmd", "set cvwpath=C:\\NotThisOne\r\n");
    SettingsPreparation r = PrepareSettingsFile(paths_);
    EXPECT_FALSE(r.savedImported);
    EXPECT_TRUE(r.legacyImported);
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"ScreenResolution"), "-m3");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"TimeZone"), "36");
    EXPECT_NE(ReadBytes(File(L"QFWinPE.ini")).find("CVW=C:\\Program Files\\Corvane \r\n"), std::string::npos)
        << "the script's text is written as it is";
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Paths", L"Varnum"), "");  // after "set qfpath=": ignored
    std::vector<std::string> log = LogTexts();
    EXPECT_EQ(log, (std::vector<std::string>{"Creating QFWinPE.INI (using default values)",
                                              "Importing settings from QFWinRE.cmd script file",
                                              "File copied to config folder: QFLauncher.ini",
                                              "File copied to config folder: startnet.cmd"}));
}

// Legacy values are imported whatever their length, but only as much of one
// as a read returns: the line must not read back in pieces.
TEST_F(Preparation, ALongLegacyValueIsCutToWhatAReadReturns) {
    Put(L"QFWinRE.cmd", Lines({"set cvwpath=C:\\" + std::string(3000, 'x'), "set ostranepath=C:\\O"}));
    ASSERT_TRUE(PrepareSettingsFile(paths_).legacyImported);
    SettingsFile ini(File(L"QFWinPE.ini"));
    std::wstring value;
    ASSERT_TRUE(ini.Read(L"Paths", L"CVW", value, 4096));
    EXPECT_EQ(value, L"C:\\" + std::wstring(2040, L'x'));  // "CVW=" and the value fill 2047 units
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Paths", L"Ostrane"), "C:\\O");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"General", L"Log"), "1");
    const std::string text = ReadBytes(File(L"QFWinPE.ini"));
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        EXPECT_LE(end - at, 2047u);
}

TEST_F(Preparation, QFWinPECmdWhenThereIsNoQFWinRECmd) {
    Put(L"QFWinPE.cmd", Lines({"set sourcepath=C:\\WAIK", ":: ----------------", "set inputlocale=de-de"}));
    EXPECT_TRUE(PrepareSettingsFile(paths_).legacyImported);
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Paths", L"Source"), "C:\\WAIK");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"InputLocale"), "");
    EXPECT_EQ(LogTexts().at(1), "Importing settings from QFWinPE.cmd script file");
}

TEST_F(Preparation, OlderScriptsAreCopiedAndSwitchedOn) {
    Put(L"InitScript.cmd", "echo init\r\n");
    Put(L"BuildScript.cmd", "echo build\r\n");
    Put(L"RunScript.cmd", "echo new run\r\n");
    ::CreateDirectoryW(File(L"config").c_str(), nullptr);
    Put(L"config\\RunScript.cmd", "echo my run\r\n");
    PrepareSettingsFile(paths_);
    EXPECT_EQ(ReadBytes(File(L"config\\InitScript.cmd")), "echo init\r\n");
    EXPECT_EQ(ReadBytes(File(L"config\\BuildScript.cmd")), "echo build\r\n");
    EXPECT_EQ(ReadBytes(File(L"config\\RunScript.cmd")), "echo my run\r\n");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"InitScript"), "1");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"BuildScript"), "1");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"RunScript"), "0");
    std::vector<std::string> log = LogTexts();
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 3),
              (std::vector<std::string>{"File copied to config folder: InitScript.cmd",
                                        "File copied to config folder: BuildScript.cmd"}));
}

TEST_F(Preparation, TheSavedStartnetBlockBecomesTheConfigStartnet) {
    Put(L"SavedSettings.ini", Lines({"[Options]", "UseSavedSettings=1", ";not in a block",
                                     "[STARTNET.CMD_BEGIN]", ";@echo off", "; wpeinit", "rem skipped",
                                     ";", "[startnet.cmd_End]", ";after the block"}));
    PrepareSettingsFile(paths_);
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), "@echo off\r\n wpeinit\r\n\r\n");
}

TEST_F(Preparation, ABlockWithoutCommandLinesLeavesNoSavedStartnet) {
    Put(L"SavedSettings.ini", Lines({"[Options]", "UseSavedSettings=1", "[startnet.cmd_Begin]", "rem x",
                                     "[startnet.cmd_End]"}));
    ::CreateDirectoryW(File(L"config").c_str(), nullptr);
    PrepareSettingsFile(paths_);
    // The program folder's file is copied as on any first run.
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), kStartnet);
    // A startnet.cmd the user already had in the config folder is kept.
    ::DeleteFileW(File(L"QFWinPE.ini").c_str());
    Put(L"config\\startnet.cmd", "my own\r\n");
    PrepareSettingsFile(paths_);
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), "my own\r\n");
}

TEST_F(Preparation, AHalfReadableSavedSettingsImportsWhatItCan) {
    std::string saved = Lines({"[Options]", "UseSavedSettings=1", "[Script_Options]", "ScreenResolution=-m2"});
    saved += std::string("\x00\xFF\xC3garbage\x01\r\n", 13);
    saved += "bootprompt=1\r\n[QFLauncher_Menu]\r\nItemCount=99999999\r\n[Script_Options]\r\ncvwpath=C:\\Cor";
    Put(L"SavedSettings.ini", saved);
    SettingsPreparation r = PrepareSettingsFile(paths_);
    EXPECT_TRUE(r.savedImported);
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"ScreenResolution"), "-m2");
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"BootPrompt"), "1");
    // The new file still holds every key of the default file.
    std::string ini = ReadBytes(File(L"QFWinPE.ini"));
    for (const char* line : {"MouseSwap=0\r\n", "Source=\r\n", "BootWIMMatchDrvLetters=0\r\n", "Log=1\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    EXPECT_EQ(ReadBytes(File(L"SavedSettings.ini")), saved) << "the saved file is only read";
    // A count without item sections makes no empty menu items.
    EXPECT_EQ(Value(L"config\\QFLauncher.ini", L"Menu", L"ItemCount"), "99999999");
    EXPECT_EQ(ReadBytes(File(L"config\\QFLauncher.ini")).find("[Menu_Item_1]"), std::string::npos);
}

TEST_F(Preparation, AUtf16SavedSettingsIsReadToo) {
    std::wstring text = L"\uFEFF[Options]\r\nUseSavedSettings=1\r\n[Script_Options]\r\nLanguagePack=de-de\r\n"
                        L"[startnet.cmd_Begin]\r\n;echo \u00fc\r\n[startnet.cmd_End]\r\n";
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    Put(L"SavedSettings.ini", bytes);
    EXPECT_TRUE(PrepareSettingsFile(paths_).savedImported);
    EXPECT_EQ(Value(L"QFWinPE.ini", L"Options", L"LanguagePack"), "de-de");
    EXPECT_EQ(ReadBytes(File(L"config\\startnet.cmd")), "echo \xC3\xBC\r\n");
}

TEST(StartnetBlock, LinesBetweenTheMarks) {
    struct Case {
        const wchar_t* text;
        const wchar_t* block;
    };
    const Case cases[] = {
        {L"[startnet.cmd_Begin]\n;a\n;b\n[startnet.cmd_End]\n", L"a\r\nb\r\n"},
        {L"[startnet.cmd_begin] trailing\r\n;a\r\n", L"a\r\n"},
        {L"[startnet.cmd_Begin]\n;last line without end", L"last line without end"},
        {L";outside\n[startnet.cmd_Begin]\n;in\n[startnet.cmd_End]\n;outside\n", L"in\r\n"},
        {L"[startnet.cmd_Begin]\n  ;indented\nplain\n", L""},
        {L"no block at all\n;x\n", L""},
        {L"[startnet.cmd_Begin]\n;1\n[startnet.cmd_End]\n[startnet.cmd_Begin]\n;2\n", L"1\r\n2\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(StartnetBlockText(c.text), c.block);
}

TEST(LegacyScript, PrefixesStopLinesAndValues) {
    std::vector<LegacyValue> values = ParseLegacyScript(
        {L"@echo off", L"Set ScreenDPI=144\r", L"set timezone=", L"set bootprompt= 1", L"setx cvwpath=no",
         L"set languagepack=de-de", L":: -------- settings end", L"set inputlocale=de-de"});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].id, SettingId::ScreenDPI);
    EXPECT_EQ(values[0].value, L"144");
    EXPECT_EQ(values[1].id, SettingId::BootPrompt);
    EXPECT_EQ(values[1].value, L" 1");
    EXPECT_EQ(values[2].id, SettingId::LanguagePack);
}
