#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Dispatch.h"
#include "app/SettingsLoad.h"
#include "core/IniText.h"
#include "core/SettingsFile.h"
#include "process/DpiTable.h"
#include "process/GeneralSettings.h"
#include "process/SettingsSchema.h"
#include "process/TimeZones.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::TempDir;
using qf::test::WriteBytes;

TEST(SettingsSchema, EveryKeyOnceAndFoundByName) {
    std::set<std::wstring> seen;
    for (const SettingDef& def : SettingsSchema()) {
        std::wstring name = std::wstring(def.section) + L"/" + def.key;
        for (auto& c : name) c = static_cast<wchar_t>(towlower(c));
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << std::string(name.begin(), name.end());
        EXPECT_EQ(FindSetting(def.section, def.key), &def);
    }
    EXPECT_EQ(FindSetting(L"options", L"mousespeed"), &Setting(SettingId::MouseSpeed));
    EXPECT_EQ(FindSetting(L"CVWWinRE", L"AddInstalledDrivers"), &Setting(SettingId::CvwAddInstalledDrivers));
    EXPECT_EQ(FindSetting(L"Options", L"NoSuchKey"), nullptr);
}

// What a value read from the file loads as: missing, empty and out-of-range
// values take the default; a number is read as the runtime converts it, so
// text without leading digits is 0 and then meets the range rule.
TEST(SettingsSchema, ValuesAndRangeRules) {
    struct Case {
        SettingId id;
        const wchar_t* raw;
        const wchar_t* text;
        int number;
    };
    const Case cases[] = {
        {SettingId::DismLogLevel, L"5", L"2", 2},
        {SettingId::DismLogLevel, L"-1", L"2", 2},
        {SettingId::DismLogLevel, L"0", L"0", 0},
        {SettingId::DismLogLevel, L"", L"2", 2},
        {SettingId::CvwForceRestartDelay, L"200", L"10", 10},
        {SettingId::CvwForceRestartDelay, L"3", L"10", 10},
        {SettingId::CvwForceRestartDelay, L"5", L"5", 5},
        {SettingId::CvwForceRestartDelay, L"120", L"120", 120},
        {SettingId::CvwMinFreeSpace, L"2", L"15", 15},
        {SettingId::CvwMinFreeSpace, L"5", L"5", 5},
        {SettingId::CvwMinFreeSpace, L"5000", L"5000", 5000},
        {SettingId::MouseSpeed, L"25", L"10", 10},
        {SettingId::MouseSpeed, L"20", L"20", 20},
        {SettingId::MouseCursorType, L"7", L"0", 0},
        {SettingId::WiFiExportType, L"2", L"2", 2},
        {SettingId::WinREBootFiles, L"4", L"0", 0},
        {SettingId::ScreenDPI, L"130", L"0", 0},
        {SettingId::ScreenDPI, L"144", L"144", 144},
        {SettingId::TimeZone, L"38", L"38", 38},
        {SettingId::TimeZone, L"99", L"", 0},
        {SettingId::TimeZone, L"0", L"", 0},
        {SettingId::TimeZone, L"", L"", 0},
        // Numbers as the runtime reads them: "no" and "false" switch a flag
        // off whatever its default, and the range rule sees the 0.
        {SettingId::Log, L"abc", L"0", 0},
        {SettingId::Log, L"no", L"0", 0},
        {SettingId::UseDismAPI, L"false", L"0", 0},
        {SettingId::Log, L"0", L"0", 0},
        {SettingId::Log, L"7", L"1", 1},
        {SettingId::LogReset, L"yes", L"0", 0},
        {SettingId::MouseSpeed, L"fast", L"0", 0},
        {SettingId::DismLogLevel, L"off", L"0", 0},
        {SettingId::CvwForceRestartDelay, L"soon", L"10", 10},
        {SettingId::CvwMinFreeSpace, L"lots", L"15", 15},
        {SettingId::TimeZone, L"Berlin", L"", 0},
        {SettingId::ScreenDPI, L"auto", L"0", 0},
        {SettingId::DriverClass, L"all", L"0", 0},
        {SettingId::LogLevel, L"4 (details)", L"4", 4},
        {SettingId::MouseSpeed, L"+12", L"12", 12},
        {SettingId::ConsoleOpts, L"17", L"17", 17},
        {SettingId::ScreenResolution, L"", L"-m3", 0},
        {SettingId::ScreenResolution, L"-m1", L"-m1", 0},
        // TempPath: a drive path without its trailing "\", anything else empty.
        {SettingId::TempPath, L"D:\\Temp\\", L"D:\\Temp", 0},
        {SettingId::TempPath, L"D:\\Temp", L"D:\\Temp", 0},
        {SettingId::TempPath, L"Temp", L"", 0},
        {SettingId::TempPath, L"\\\\server\\share", L"", 0},
        {SettingId::TempPath, L"D", L"", 0},
        {SettingId::TempPath, L"E:", L"E:", 0},
        {SettingId::DriverClass, L"-1", L"", 0},
        {SettingId::DriverClass, L"19", L"19", 19},
    };
    for (const Case& c : cases) {
        const SettingDef& def = Setting(c.id);
        SettingValue v = LoadSettingValue(def, c.raw);
        std::string where = std::string("key ") + std::string(def.key, def.key + wcslen(def.key)) + " value " +
                            std::string(c.raw, c.raw + wcslen(c.raw));
        EXPECT_EQ(v.text, c.text) << where;
        EXPECT_EQ(v.number, c.number) << where;
    }
}

namespace {
// Keeps the process-wide settings of the other tests as they were.
struct GeneralSandbox {
    GeneralSettings saved = General();
    LogSettings savedLog = BuildLog::Settings();
    ~GeneralSandbox() {
        General() = saved;
        BuildLog::SetSettings(savedLog);
    }
};
}  // namespace

// Both number readers skip the same characters before a number: ASCII
// white space only. Under Wine (as on Windows) iswspace also calls U+00A0 a
// space, which a native run cannot show.
TEST(SettingsSchema, TheNumberReadersSkipTheSameSpaces) {
    struct Case {
        const wchar_t* text;
        bool isNumber;
        int number;
    } cases[] = {
        {L" 5", true, 5},          {L"\t\r\n\v\f-5", true, -5}, {L"\u00A05", false, 0},
        {L"\u20035", false, 0},    {L"\u30005", false, 0},       {L"\u00855", false, 0},
        {L"\u2028+5", false, 0},   {L"\u00A0", false, 0},        {L"\u0020\u00A05", false, 0},
    };
    for (const Case& c : cases) {
        int number = -99;
        const bool isNumber = ParseSettingNumber(c.text, number);
        EXPECT_EQ(isNumber, c.isNumber) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(ParseLeadingInt(c.text), c.number) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(isNumber ? number : -99, c.isNumber ? c.number : -99);
        EXPECT_EQ(LoadSettingValue(Setting(SettingId::LogLevel), c.text).number, c.number);
    }
}

TEST(GeneralSettings, BadValuesLoadAsNumbersAndTheRulesApply) {
    GeneralSandbox sandbox;
    TempDir dir;
    std::wstring ini = dir.File(L"QFWinPE.ini");
    WriteBytes(ini,
               "[General]\r\nLog=abc\r\nLogReset=\r\nLogLevel=4\r\nDismLogLevel=5\r\nConsoleOpts=1\r\n"
               "DismControl=4\r\nTempPath=D:\\Temp\\\r\nUseDismAPI=0\r\nWin7PEUSB3=x\r\n"
               "[Paths]\r\nSource=C:\\Kits\\ADK\r\n");
    ASSERT_TRUE(LoadGeneralSettings(ini));
    const GeneralSettings& g = General();
    EXPECT_FALSE(g.log.enabled);  // "abc" reads as 0
    EXPECT_FALSE(g.log.reset);
    EXPECT_EQ(g.log.level, 4);
    EXPECT_EQ(g.dismLogLevel, 2);
    EXPECT_EQ(g.dismControl, 0x14);
    EXPECT_EQ(g.tempPath, L"D:\\Temp");
    EXPECT_FALSE(g.useDismApi);
    EXPECT_FALSE(g.win7PeUsb3);  // "x" reads as 0
    EXPECT_TRUE(g.dismLogReset);
    EXPECT_TRUE(g.bootWimPromptRestart);
    EXPECT_EQ(g.source, L"C:\\Kits\\ADK");
    EXPECT_EQ(BuildLog::Settings().level, 4);  // the log follows at once
}

TEST(GeneralSettings, AFileThatCannotBeReadKeepsTheValuesInMemory) {
    GeneralSandbox sandbox;
    TempDir dir;
    std::wstring ini = dir.File(L"QFWinPE.ini");
    WriteBytes(ini, "[General]\r\nDismLogLevel=1\r\nTempPath=Temp\r\n");
    ASSERT_TRUE(LoadGeneralSettings(ini));
    EXPECT_EQ(General().dismLogLevel, 1);
    EXPECT_EQ(General().tempPath, L"");
    EXPECT_FALSE(LoadGeneralSettings(dir.File(L"missing.ini")));
    EXPECT_EQ(General().dismLogLevel, 1);
    WriteBytes(ini, std::string("\x00\x00\xFE\xFF", 4) + "junk");  // a signature the engine does not read
    EXPECT_FALSE(LoadGeneralSettings(ini));
    EXPECT_EQ(General().dismLogLevel, 1);
    // A readable file without the group gives every default again.
    WriteBytes(ini, "[Options]\r\nMouseSpeed=3\r\n");
    ASSERT_TRUE(LoadGeneralSettings(ini));
    EXPECT_EQ(General().dismLogLevel, 2);
    EXPECT_TRUE(General().log.enabled);
    EXPECT_EQ(General().log.level, 1);
}

TEST(TimeZoneTable, NinetyEightZonesInOrderOfOffset) {
    auto table = TimeZoneTable();
    ASSERT_EQ(table.size(), 98u);
    struct Row {
        int number;
        const wchar_t* name;
        const wchar_t* display;
    };
    const Row rows[] = {
        {1, L"Dateline Standard Time", L"(UTC-12:00) International Date Line West"},
        {7, L"Pacific Standard Time", L"(UTC-08:00) Pacific Time (US & Canada)"},
        {35, L"UTC", L"(UTC) Coordinated Universal Time"},
        {36, L"GMT Standard Time", L"(UTC) Dublin, Edinburgh, Lisbon, London"},
        {38, L"W. Europe Standard Time", L"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
        {67, L"India Standard Time", L"(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi"},
        {98, L"Tonga Standard Time", L"(UTC+13:00) Nuku'alofa"},
    };
    for (const Row& r : rows) {
        const TimeZoneEntry* e = TimeZoneByNumber(r.number);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, r.name);
        EXPECT_STREQ(e->display, r.display);
    }
    EXPECT_EQ(TimeZoneByNumber(0), nullptr);
    EXPECT_EQ(TimeZoneByNumber(99), nullptr);

    std::set<std::wstring> names;
    int previous = -13 * 60;
    for (const TimeZoneEntry& e : table) {
        EXPECT_TRUE(names.insert(e.name).second);
        std::wstring d = e.display;
        int minutes = 0;
        if (d.rfind(L"(UTC) ", 0) != 0) {
            ASSERT_EQ(d.substr(0, 4), L"(UTC") << std::string(d.begin(), d.end());
            ASSERT_EQ(d.substr(10, 2), L") ");
            int sign = d[4] == L'-' ? -1 : 1;
            minutes = sign * (std::stoi(d.substr(5, 2)) * 60 + std::stoi(d.substr(8, 2)));
        }
        EXPECT_GE(minutes, previous) << std::string(d.begin(), d.end());
        previous = minutes;
    }

    BuildTimeZoneList();
    ASSERT_EQ(TimeZoneChoices().size(), 98u);
    EXPECT_EQ(TimeZoneChoices()[37].number, 38);
    EXPECT_EQ(TimeZoneChoices()[37].name, L"W. Europe Standard Time");
}

TEST(DpiTable, ValidValuesAndChoices) {
    const std::pair<int, int> cases[] = {{144, 144}, {100, 0}, {0, 0}, {96, 96}, {288, 288}, {-96, 0}, {300, 0}};
    for (auto [value, expected] : cases) EXPECT_EQ(IsValidDpi(value), expected) << value;

    BuildDpiChoiceList();
    const auto& choices = DpiChoices();
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices[0].label, L"Use default");
    EXPECT_EQ(choices[0].value, 0);
    EXPECT_EQ(choices[3].label, L"144 (150%)");
    EXPECT_EQ(choices[7].value, 288);
    EXPECT_EQ(choices[7].position, 7);
}
