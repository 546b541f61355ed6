// The locate operations on this test prefix's own registry and files.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/HostInfo.h"
#include "discovery/SiblingPrograms.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

// Uninstall records written for one test and removed after it.
class UninstallRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ProbeHost(); }
    void TearDown() override {
        for (auto [key, view] : written_)
            ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallRoot) + L"\\" + key).c_str(), view, 0);
    }
    void Record(int row, const std::wstring& appPath, REGSAM view = KEY_WOW64_32KEY) {
        const std::wstring& key = InstallRow(row).uninstallKey;
        HKEY handle = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kUninstallRoot) + L"\\" + key).c_str(), 0,
                                    nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(handle, kInnoAppPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(appPath.c_str()),
                         static_cast<DWORD>((appPath.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
        written_.push_back({key, view});
    }
    static void Put(const qf::test::TempDir& dir, std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* n : names) {
            std::wstring path = dir.File(n);
            size_t slash = path.rfind(L'\\');
            ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
            qf::test::WriteBytes(path, "MZ");
        }
    }
    std::vector<std::pair<std::wstring, REGSAM>> written_;
};

}  // namespace

TEST_F(UninstallRecords, ValidRecordInTheThirtyTwoBitView) {
    qf::test::TempDir suite, alone;
    Put(suite, {L"corvanew.exe", L"corvanew64.exe", L"ostrane.exe", L"win\\varnumw.exe"});
    Put(alone, {L"corvanew.exe", L"corvanew64.exe"});
    Record(1, alone.Path());
    Record(2, suite.Path());
    Record(4, suite.Path());
    Record(7, suite.Path());
    LocateCorvane();
    LocateOstrane();
    LocateVarnum();
    EXPECT_EQ(Located().corvane, suite.Path());
    EXPECT_EQ(Located().ostrane, suite.Path());
    EXPECT_EQ(Located().varnum, suite.Path());
    EXPECT_TRUE(CorvaneFolderValid(alone.Path()));
    EXPECT_TRUE(OstraneFolderValid(suite.Path()));
    EXPECT_TRUE(VarnumFolderValid(suite.Path()));
    EXPECT_FALSE(OstraneFolderValid(alone.Path()));
    EXPECT_FALSE(VarnumFolderValid(alone.Path()));
}

TEST_F(UninstallRecords, StaleAndOtherViewRecordsFallThrough) {
    qf::test::TempDir only32, valid;
    Put(only32, {L"corvanew.exe"});
    Put(valid, {L"corvanew.exe", L"corvanew64.exe"});
    Record(2, only32.Path());                    // stale: no 64-bit exe
    Record(1, valid.Path(), KEY_WOW64_64KEY);    // not where the installer writes
    LocateCorvane();
    // Nothing valid: the unchecked default of row 1 below the 32-bit Program Files.
    wchar_t expected[MAX_PATH];
    ::ExpandEnvironmentStringsW(L"%ProgramFiles(x86)%", expected, MAX_PATH);
    EXPECT_EQ(Located().corvane, std::wstring(expected) + L"\\" + InstallRow(1).defaultFolder);
    EXPECT_EQ(Located().corvane.rfind(L"C:\\Program Files (x86)\\", 0), 0u) << "a 64-bit test prefix";

    Record(1, valid.Path());
    LocateCorvane();
    EXPECT_EQ(Located().corvane, valid.Path());
}

TEST(ExpandText, LimitInCharacters) {
    EXPECT_EQ(ExpandText(L"%SystemRoot%\\x"), L"C:\\windows\\x");
    EXPECT_EQ(ExpandText(std::wstring(1023, L'a')), std::wstring(1023, L'a'));
    EXPECT_EQ(ExpandText(std::wstring(1024, L'a')), L"");
}
