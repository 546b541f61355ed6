#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

#include "discovery/InstallRecord.h"
#include "discovery/SiblingLocate.h"

using namespace qf;

namespace {

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

// A machine as the locate rules see it: uninstall records, files, and the
// two Program Files folders of 64-bit Windows.
struct FakeMachine {
    std::map<std::wstring, std::wstring> appPaths;  // uninstall key -> App Path
    std::set<std::wstring> files;                   // lower case
    bool windows64 = true;
    std::vector<std::wstring> keysAsked;

    void Install(const std::wstring& folder, std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* n : names) files.insert(Lower(folder + L"\\" + n));
    }
    LocateAccess Access() {
        LocateAccess a;
        a.appPath = [this](const std::wstring& key) -> std::optional<std::wstring> {
            keysAsked.push_back(key);
            auto it = appPaths.find(key);
            if (it == appPaths.end()) return std::nullopt;
            return it->second;
        };
        a.expand = [](const std::wstring& text) {
            std::wstring out = text;
            for (auto [name, value] : {std::pair{L"%ProgramFiles(x86)%", L"C:\\Program Files (x86)"},
                                       std::pair{L"%ProgramFiles%", L"C:\\Program Files"}}) {
                size_t at = out.find(name);
                if (at != std::wstring::npos) out.replace(at, std::wcslen(name), value);
            }
            return out;
        };
        a.pathExists = [this](const std::wstring& path) { return files.count(Lower(path)) > 0; };
        a.windows64 = windows64;
        return a;
    }
};

const std::wstring kX86 = L"C:\\Program Files (x86)\\";

std::wstring Key(int row) { return InstallRow(row).uninstallKey; }
std::wstring Default(int row) { return kX86 + InstallRow(row).defaultFolder; }

}  // namespace

TEST(InstallRecords, SevenRowsOfOurInstallers) {
    auto records = InstallRecords();
    ASSERT_EQ(records.size(), 7u);
    const SiblingProgram programs[] = {SiblingProgram::Corvane, SiblingProgram::Corvane, SiblingProgram::Ostrane,
                                       SiblingProgram::Ostrane, SiblingProgram::Varnum,  SiblingProgram::Varnum,
                                       SiblingProgram::Varnum};
    std::set<std::wstring> keys, folders;
    for (int row = 1; row <= 7; ++row) {
        const InstallRecord& r = InstallRow(row);
        EXPECT_EQ(r.row, row);
        EXPECT_EQ(r.program, programs[row - 1]) << row;
        EXPECT_TRUE(r.uninstallKey.ends_with(L"_is1")) << row;
        bool guid = r.uninstallKey.size() == 38 + 4 && r.uninstallKey[0] == L'{' && r.uninstallKey[37] == L'}';
        EXPECT_EQ(guid, row != 1 && row != 3) << row;
        EXPECT_FALSE(r.defaultFolder.empty());
        EXPECT_NE(r.defaultFolder.back(), L'\\');
        keys.insert(r.uninstallKey);
        folders.insert(r.defaultFolder);
    }
    EXPECT_EQ(keys.size(), 7u);
    EXPECT_EQ(folders.size(), 7u);
    // Row 1 has maker, product and version folder; row 2 the suite folder alone;
    // the suite rows of Ostrane and Varnum are below the suite folder.
    EXPECT_EQ(std::count(InstallRow(1).defaultFolder.begin(), InstallRow(1).defaultFolder.end(), L'\\'), 2);
    EXPECT_EQ(InstallRow(2).defaultFolder.find(L'\\'), std::wstring::npos);
    EXPECT_TRUE(InstallRow(4).defaultFolder.starts_with(InstallRow(2).defaultFolder + L"\\"));
    EXPECT_TRUE(InstallRow(7).defaultFolder.starts_with(InstallRow(2).defaultFolder + L"\\"));
}

TEST(ProgramFolderValid, MarkerFilesOfEachProgram) {
    FakeMachine m;
    m.Install(L"C:\\cv", {L"corvanew.exe"});
    m.Install(L"C:\\cv2", {L"corvanew.exe", L"CORVANEW64.EXE"});
    m.Install(L"C:\\os", {L"ostrane.exe"});
    m.Install(L"C:\\vn", {L"varnumw.exe"});
    m.Install(L"C:\\vn2", {L"win\\varnumw.exe"});
    LocateAccess a = m.Access();
    EXPECT_FALSE(ProgramFolderValid(SiblingProgram::Corvane, L"C:\\cv", a.pathExists));
    EXPECT_TRUE(ProgramFolderValid(SiblingProgram::Corvane, L"C:\\cv2", a.pathExists));
    EXPECT_TRUE(ProgramFolderValid(SiblingProgram::Ostrane, L"C:\\os", a.pathExists));
    EXPECT_FALSE(ProgramFolderValid(SiblingProgram::Varnum, L"C:\\vn", a.pathExists));
    EXPECT_TRUE(ProgramFolderValid(SiblingProgram::Varnum, L"C:\\vn2", a.pathExists));
    EXPECT_FALSE(ProgramFolderValid(SiblingProgram::Ostrane, L"", a.pathExists));
}

TEST(LocateProgramFolder, CorvaneWithOnlyItsThirtyTwoBitExeGetsTheUncheckedDefault) {
    FakeMachine m;
    m.appPaths[Key(1)] = Default(1);
    m.Install(Default(1), {L"corvanew.exe"});
    m.Install(Default(2), {L"corvanew.exe"});
    EXPECT_EQ(LocateProgramFolder(SiblingProgram::Corvane, m.Access()), Default(1));
    EXPECT_EQ(m.keysAsked, (std::vector<std::wstring>{Key(2), Key(1)}));
}

TEST(LocateProgramFolder, CandidatesInOrder) {
    struct Case {
        const char* name;
        SiblingProgram program;
        std::map<int, std::wstring> records;  // row -> App Path
        std::vector<std::wstring> installed;  // folders that hold the program
        std::wstring expected;
    } cases[] = {
        {"suite record first", SiblingProgram::Corvane, {{1, L"D:\\CV alone"}, {2, L"D:\\Suite"}},
         {L"D:\\CV alone", L"D:\\Suite"}, L"D:\\Suite"},
        {"stale suite record: the next record", SiblingProgram::Corvane, {{1, L"D:\\CV alone"}, {2, L"D:\\Gone"}},
         {L"D:\\CV alone"}, L"D:\\CV alone"},
        {"stale records: the suite's default folder", SiblingProgram::Corvane, {{1, L"D:\\Gone"}, {2, L"D:\\Gone2"}},
         {Default(2), Default(1)}, Default(2)},
        {"record ending in a backslash, which is dropped", SiblingProgram::Corvane, {{2, L"D:\\Suite\\"}},
         {L"D:\\Suite"}, L"D:\\Suite"},
        {"no record: the stand-alone default folder", SiblingProgram::Corvane, {}, {Default(1)}, Default(1)},
        {"nothing: the final default", SiblingProgram::Corvane, {}, {}, Default(1)},
        {"Ostrane suite record", SiblingProgram::Ostrane, {{4, L"E:\\Suite\\Ostrane"}, {3, L"E:\\Ostrane"}},
         {L"E:\\Suite\\Ostrane", L"E:\\Ostrane"}, L"E:\\Suite\\Ostrane"},
        {"Ostrane stale record, default folder", SiblingProgram::Ostrane, {{3, L"E:\\Old"}}, {Default(3)}, Default(3)},
        {"Ostrane nothing", SiblingProgram::Ostrane, {}, {}, Default(3)},
        {"Varnum records 7, 6, 5", SiblingProgram::Varnum, {{5, L"F:\\V5"}, {6, L"F:\\V6"}}, {L"F:\\V5", L"F:\\V6"},
         L"F:\\V6"},
        {"Varnum record 5 last", SiblingProgram::Varnum, {{5, L"F:\\V5"}, {7, L"F:\\Gone"}}, {L"F:\\V5"}, L"F:\\V5"},
        // Row 5's folder is the final default only: it is never tested.
        {"Varnum default folders 7 then 6", SiblingProgram::Varnum, {}, {Default(6), Default(7)}, Default(7)},
        {"Varnum second package's folder", SiblingProgram::Varnum, {}, {Default(6), Default(5)}, Default(6)},
        {"Varnum nothing", SiblingProgram::Varnum, {}, {}, Default(5)},
    };
    for (const Case& k : cases) {
        FakeMachine m;
        for (const auto& [row, path] : k.records) m.appPaths[Key(row)] = path;
        for (const std::wstring& folder : k.installed) {
            if (k.program == SiblingProgram::Corvane) m.Install(folder, {L"corvanew.exe", L"corvanew64.exe"});
            if (k.program == SiblingProgram::Ostrane) m.Install(folder, {L"ostrane.exe"});
            if (k.program == SiblingProgram::Varnum) m.Install(folder, {L"win\\varnumw.exe"});
        }
        EXPECT_EQ(LocateProgramFolder(k.program, m.Access()), k.expected) << k.name;
    }
}

TEST(LocateProgramFolder, ThirtyTwoBitWindowsUsesProgramFiles) {
    EXPECT_EQ(ProgramFilesRoot(true), L"%ProgramFiles(x86)%\\");
    EXPECT_EQ(ProgramFilesRoot(false), L"%ProgramFiles%\\");
    FakeMachine m;
    m.windows64 = false;
    std::wstring folder = L"C:\\Program Files\\" + InstallRow(3).defaultFolder;
    m.Install(folder, {L"ostrane.exe"});
    m.Install(Default(4), {L"ostrane.exe"});  // not looked at on 32-bit Windows
    EXPECT_EQ(LocateProgramFolder(SiblingProgram::Ostrane, m.Access()), folder);
    m.files.clear();
    EXPECT_EQ(LocateProgramFolder(SiblingProgram::Corvane, m.Access()),
              L"C:\\Program Files\\" + InstallRow(1).defaultFolder);
}
