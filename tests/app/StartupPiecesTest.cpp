#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/Paths.h"
#include "app/RequiredFiles.h"
#include "core/BuildLog.h"
#include "process/OptionalFunctions.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

// A system whose libraries and functions are listed by the test.
struct FakeSystem {
    std::set<std::wstring> libraries;
    std::set<std::string> missingFunctions;
    std::map<std::wstring, int> loaded;
};
FakeSystem* fake = nullptr;

HMODULE FakeLoad(const wchar_t* name) {
    if (!fake->libraries.count(name)) return nullptr;
    fake->loaded[name]++;
    return reinterpret_cast<HMODULE>(new std::wstring(name));
}
INT_PTR WINAPI FakeFunction() { return 0; }
FARPROC FakeFind(HMODULE, const char* name) {
    return fake->missingFunctions.count(name) ? nullptr : &FakeFunction;
}
void FakeRelease(HMODULE module) {
    auto* name = reinterpret_cast<std::wstring*>(module);
    fake->loaded[*name]--;
    delete name;
}

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        system_.libraries = {L"kernel32.dll", L"Advapi32.dll", L"Comctl32.dll", L"Shell32.dll",
                             L"user32.dll",   L"virtdisk.dll", L"wlanapi.dll"};
        fake = &system_;
    }
    void TearDown() override { fake = nullptr; }
    int StillLoaded() const {
        int n = 0;
        for (auto& [name, count] : system_.loaded) n += count;
        return n;
    }
    LibraryAccess access_{FakeLoad, FakeFind, FakeRelease};
    FakeSystem system_;
};

HostInfo Windows(int major, int minor, bool wow64) {
    HostInfo h;
    h.major = major;
    h.minor = minor;
    h.wow64 = wow64;
    return h;
}

}  // namespace

TEST_F(Binding, EverythingPresentBindsWithoutWarnings) {
    OptionalFunctions f;
    BindResult r = BindOptionalFunctions(Windows(10, 0, true), access_, f);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_NE(f.wow64DisableFsRedirection, nullptr);
    EXPECT_NE(f.regLoadAppKey, nullptr);
    EXPECT_NE(f.detachVirtualDisk, nullptr);
    EXPECT_NE(f.wlanQueryInterface, nullptr);
    ReleaseOptionalFunctions(access_, f);
    EXPECT_EQ(StillLoaded(), 0);
}

TEST_F(Binding, MissingRedirectionFailsOnlyA32BitProcessOn64BitWindows) {
    system_.missingFunctions = {"Wow64RevertWow64FsRedirection"};
    OptionalFunctions f;
    BindResult r = BindOptionalFunctions(Windows(10, 0, true), access_, f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedLibrary, L"kernel32.dll");
    EXPECT_EQ(StillLoaded(), 0);  // what was bound is released again

    OptionalFunctions native;
    BindResult n = BindOptionalFunctions(Windows(10, 0, false), access_, native);
    EXPECT_TRUE(n.ok);
    EXPECT_EQ(native.wow64DisableFsRedirection, nullptr);  // both or neither
    ReleaseOptionalFunctions(access_, native);
}

TEST_F(Binding, RulesByVersionAndLibrary) {
    struct Case {
        int major, minor;
        const char* missing;
        bool ok;
        std::wstring failed;
        std::vector<std::wstring> warnings;
    } cases[] = {
        {6, 1, "RegLoadAppKeyW", false, L"Advapi32.dll", {}},
        {6, 0, "RegLoadAppKeyW", true, L"", {}},  // not bound before Windows 7
        {6, 1, "LoadIconWithScaleDown", true, L"", {L"ComCtrl32.dll"}},
        {5, 1, "LoadIconWithScaleDown", true, L"", {}},
        {6, 1, "SHCreateItemFromParsingName", true, L"", {L"Shell32.dll"}},
        {6, 1, "ChangeWindowMessageFilterEx", true, L"", {L"user32.dll"}},
        {10, 0, "AttachVirtualDisk", true, L"", {L"virtdisk.dll"}},
        {6, 3, "AttachVirtualDisk", true, L"", {}},  // only looked for on Windows 10
        {10, 0, "WlanGetProfile", true, L"", {}},    // no message for the WLAN functions
    };
    for (const auto& c : cases) {
        system_.missingFunctions = {c.missing};
        OptionalFunctions f;
        BindResult r = BindOptionalFunctions(Windows(c.major, c.minor, false), access_, f);
        EXPECT_EQ(r.ok, c.ok) << c.missing;
        EXPECT_EQ(r.failedLibrary, c.failed) << c.missing;
        EXPECT_EQ(r.warnings, c.warnings) << c.missing << " on " << c.major << "." << c.minor;
        if (std::string(c.missing) == "AttachVirtualDisk") {
            EXPECT_EQ(f.openVirtualDisk, nullptr);  // the group is cleared whole
            EXPECT_EQ(f.virtdisk, nullptr);
        }
        if (std::string(c.missing) == "WlanGetProfile") {
            EXPECT_EQ(f.wlanOpenHandle, nullptr);
            EXPECT_EQ(f.wlanapi, nullptr);
        }
        ReleaseOptionalFunctions(access_, f);
        EXPECT_EQ(StillLoaded(), 0);
    }
}

TEST_F(Binding, RichEditIsLoadedOnceAndReleasedWithTheRest) {
    system_.libraries.insert(L"riched20.dll");
    OptionalFunctions f;
    LoadRichEdit(access_, f);
    LoadRichEdit(access_, f);
    EXPECT_NE(f.riched20, nullptr);
    EXPECT_EQ(system_.loaded[L"riched20.dll"], 1);
    ReleaseOptionalFunctions(access_, f);
    EXPECT_EQ(StillLoaded(), 0);
    system_.libraries.erase(L"riched20.dll");
    LoadRichEdit(access_, f);  // a system without it: nothing, no error
    EXPECT_EQ(f.riched20, nullptr);
}

// Copies of the optional libraries in a folder that the loader searches
// before System32 for a bare name (a DLL folder here, the program's folder
// in a host): the system's loader never takes them.
TEST(SystemLibraries, PlantedCopiesAreNeverLoaded) {
    qf::test::TempDir planted;
    const std::wstring source = qf::test::ExeFolder() + L"\\planted_library.dll";
    const wchar_t* names[] = {L"wlanapi.dll", L"virtdisk.dll", L"riched20.dll"};
    for (const wchar_t* name : names)
        ASSERT_TRUE(::CopyFileW(source.c_str(), planted.File(name).c_str(), FALSE)) << name;
    const std::wstring record = planted.File(L"planted.log");
    ASSERT_TRUE(::SetDllDirectoryW(planted.Path().c_str()));

    HMODULE byName = ::LoadLibraryW(L"wlanapi.dll");
    const bool plantWorks = qf::test::Exists(record);
    if (byName) ::FreeLibrary(byName);
    ::DeleteFileW(record.c_str());

    const LibraryAccess access = SystemLibraryAccess();
    for (const wchar_t* name : names) {
        HMODULE module = access.load(name);
        wchar_t path[MAX_PATH] = {};
        if (module) ::GetModuleFileNameW(module, path, MAX_PATH);
        EXPECT_FALSE(qf::test::Exists(record)) << qf::test::ReadBytes(record);
        EXPECT_NE(module, nullptr) << name;  // the system has all three
        EXPECT_EQ(std::wstring(path).find(planted.Path()), std::wstring::npos) << path;
        if (module) access.release(module);
    }
    ::SetDllDirectoryW(nullptr);
    EXPECT_TRUE(plantWorks) << "the planted wlanapi.dll was not loaded for the bare name";
}

TEST(RequiredFiles, AllThirteenAreTestedAndEachMissingOneLogged) {
    qf::test::TempDir dir;
    for (const wchar_t* name : kRequiredFiles) qf::test::WriteBytes(dir.File(name), "x");
    EXPECT_TRUE(CheckRequiredFiles(dir.Path()));

    ::DeleteFileW(dir.File(L"Dispo64.exe").c_str());
    ::DeleteFileW(dir.File(L"winpe.jpg").c_str());
    std::wstring log = dir.File(L"check.log");
    LogSettings saved = BuildLog::Settings();
    BuildLog::SetPath(log);
    BuildLog::SetSettings({true, false, 1});
    std::vector<std::wstring> missing;
    EXPECT_FALSE(CheckRequiredFiles(dir.Path(), &missing));
    BuildLog::SetSettings(saved);
    BuildLog::SetPath(L"");
    EXPECT_EQ(missing, (std::vector<std::wstring>{L"Dispo64.exe", L"winpe.jpg"}));
    std::string text = qf::test::ReadBytes(log);
    EXPECT_NE(text.find(" - Checking for required build files\r\n"), std::string::npos);
    size_t error = text.find(" - Error: Required file(s) missing\r\n");
    ASSERT_NE(error, std::string::npos);
    EXPECT_EQ(text.find("Error: Required file(s) missing", error + 10), std::string::npos);  // once only
    EXPECT_NE(text.find(" -   | Missing file: Dispo64.exe\r\n"), std::string::npos);
    EXPECT_NE(text.find(" -   | Missing file: winpe.jpg\r\n"), std::string::npos);
}

TEST(Paths, FolderOfTheProgramFile) {
    EXPECT_EQ(FolderOfFile(L"C:\\QFWinPE\\QFWinPE.exe"), L"C:\\QFWinPE");
    EXPECT_EQ(FolderOfFile(L"C:\\QFWinPE.exe"), L"C:");
    EXPECT_EQ(FolderOfFile(L"QFWinPE.exe"), L"");
}
