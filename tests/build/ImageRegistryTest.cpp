// The hive wrapper and the registry tables on hive files saved by the test
// (names unique per process: test programs share one Wine server).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/ImageRegistry.h"
#include "core/BackgroundWorker.h"
#include "build/InstallSubpath.h"
#include "build/OfflineHive.h"
#include "build/RegistryPlan.h"
#include "support/TestFiles.h"

using namespace qf;

namespace {

std::wstring Unique(const wchar_t* stem) { return std::wstring(stem) + std::to_wstring(::GetCurrentProcessId()); }

void SetPrivileges(bool enabled) {
    if (enabled) {
        EnableHivePrivileges();
        return;
    }
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    for (const wchar_t* name : {L"SeRestorePrivilege", L"SeBackupPrivilege"}) {
        TOKEN_PRIVILEGES p{};
        p.PrivilegeCount = 1;
        ::LookupPrivilegeValueW(nullptr, name, &p.Privileges[0].Luid);
        p.Privileges[0].Attributes = 0;
        ::AdjustTokenPrivileges(token, FALSE, &p, 0, nullptr, nullptr);
    }
    ::CloseHandle(token);
}

std::vector<uint8_t> LogFont(int32_t height, size_t size = kLogFontBytes) {
    std::vector<uint8_t> bytes(size, 0x41);
    std::memcpy(bytes.data(), &height, 4);
    return bytes;
}

void SetBinary(HKEY key, const wchar_t* name, const std::vector<uint8_t>& bytes) {
    ::RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}
void SetDword(HKEY key, const wchar_t* name, DWORD value) {
    ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// A DEFAULT-like hive file holding what the customization changes or
// deletes: a Windows 7 image's window metrics (one value shorter than a
// LOGFONTW, to show that it does not shorten the next), DPI values and the
// console keys.
void SaveDefaultHive(const std::wstring& file) {
    const std::wstring scratch = L"Software\\" + Unique(L"QFWinPE hive fixture ");
    RegKey root;
    HKEY created = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                                nullptr),
              ERROR_SUCCESS);
    root.Reset(created);
    auto sub = [&](const std::wstring& path) {
        HKEY key = nullptr;
        ::RegCreateKeyExW(root.Get(), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegKey holder;
        holder.Reset(key);
        return holder;
    };
    {
        RegKey metrics = sub(L"Control Panel\\Desktop\\WindowMetrics");
        for (const std::wstring& name : WindowMetricsFontNames())
            SetBinary(metrics.Get(), name.c_str(), LogFont(-11, name == L"IconFont" ? 60 : kLogFontBytes));
        RegKey desktop = sub(L"Control Panel\\Desktop");
        SetDword(desktop.Get(), L"LogPixels", 120);
        SetDword(desktop.Get(), L"Win8DpiScaling", 1);
        RegKey cmd = sub(L"Console\\%SystemRoot%_System32_cmd.exe");
        SetDword(cmd.Get(), L"FontSize", 0x100000);
        RegKey varnum = sub(VarnumConsoleKeys(StandardSubpath(kSubpathVarnum), BundleSubpath(kSubpathVarnum))[0]);
        SetDword(varnum.Get(), L"FontSize", 0x100000);
    }
    ::DeleteFileW(file.c_str());
    const LONG saved = ::RegSaveKeyW(root.Get(), file.c_str(), nullptr);
    root.Reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
    ASSERT_EQ(saved, ERROR_SUCCESS);
}

bool KeyExists(const std::wstring& path) {
    RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ) == ERROR_SUCCESS;
}

std::vector<uint8_t> ReadRaw(const std::wstring& key, const wchar_t* name, DWORD* type = nullptr) {
    std::vector<uint8_t> bytes(512);
    DWORD size = static_cast<DWORD>(bytes.size());
    DWORD kind = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &kind, bytes.data(),
                       &size) != ERROR_SUCCESS)
        return {};
    bytes.resize(size);
    if (type) *type = kind;
    return bytes;
}

int64_t ReadDword(const std::wstring& key, const wchar_t* name) {
    DWORD type = 0;
    std::vector<uint8_t> bytes = ReadRaw(key, name, &type);
    if (type != REG_DWORD || bytes.size() != 4) return -1;
    DWORD value;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

std::wstring ReadString(const std::wstring& key, const wchar_t* name, DWORD expectedType = REG_SZ) {
    DWORD type = 0;
    std::vector<uint8_t> bytes = ReadRaw(key, name, &type);
    if (bytes.empty() || type != expectedType) return L"<none>";
    // The size includes the terminating zero.
    if (bytes.size() < 2 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0) return L"<unterminated>";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()));
}

class HiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrivileges(true);
        file_ = dir_.File(L"default");
        SaveDefaultHive(file_);
    }
    void TearDown() override {
        LONG error;
        UnloadHive(name_, true, error);
    }
    test::TempDir dir_;
    std::wstring file_;
    std::wstring name_ = Unique(L"QFWINPE_TEST_DEFAULT_");
};

}  // namespace

TEST(OfflineHive, NeedsRestorePrivilege) {
    test::TempDir dir;
    SetPrivileges(true);
    SaveDefaultHive(dir.File(L"h"));
    SetPrivileges(false);
    LONG error = 0;
    const std::wstring name = Unique(L"QFWINPE_TEST_NOPRIV_");
    EXPECT_FALSE(LoadHive(name, dir.File(L"h"), false, error));
    EXPECT_EQ(error, ERROR_PRIVILEGE_NOT_HELD);
    EXPECT_FALSE(KeyExists(name));
    EXPECT_TRUE(LoadHive(name, dir.File(L"h"), true, error)) << error;
    EXPECT_TRUE(UnloadHive(name, false, error)) << error;
    EXPECT_FALSE(LoadHive(L"", dir.File(L"h"), true, error));
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST_F(HiveTest, ValueSurvivesUnloadAndReload) {
    LONG error = 0;
    ASSERT_TRUE(LoadHive(name_, file_, true, error)) << error;
    {
        RegKey key;
        ASSERT_EQ(CreateHiveKey(name_, L"Control Panel\\Mouse", key), ERROR_SUCCESS);
        SetDword(key.Get(), L"Kept", 7);
    }
    ASSERT_TRUE(UnloadHive(name_, false, error)) << error;
    EXPECT_FALSE(KeyExists(name_));
    ASSERT_TRUE(LoadHive(name_, file_, false, error)) << error;
    EXPECT_EQ(ReadDword(name_ + L"\\Control Panel\\Mouse", L"Kept"), 7);
    EXPECT_EQ(ReadDword(name_ + L"\\Control Panel\\Desktop", L"LogPixels"), 120);
    EXPECT_FALSE(test::Exists(file_ + L".qfsave"));
}

TEST_F(HiveTest, FailedLoadLeavesNoKey) {
    test::WriteBytes(dir_.File(L"bad"), "regf");
    test::WriteBytes(dir_.File(L"empty"), "");
    LONG error = 0;
    for (const wchar_t* bad : {L"bad", L"empty", L"missing"}) {
        EXPECT_FALSE(LoadHive(name_, dir_.File(bad), true, error)) << bad;
        EXPECT_NE(error, ERROR_SUCCESS);
        EXPECT_FALSE(KeyExists(name_)) << bad;
    }
    // The name is free again for a good file.
    EXPECT_TRUE(LoadHive(name_, file_, true, error)) << error;
}

TEST_F(HiveTest, HeldRootFailsTheUnload) {
    LONG error = 0;
    ASSERT_TRUE(LoadHive(name_, file_, true, error));
    RegKey held;
    ASSERT_EQ(held.Open(HKEY_LOCAL_MACHINE, name_.c_str(), KEY_READ), ERROR_SUCCESS);
    EXPECT_FALSE(UnloadHive(name_, false, error));
    EXPECT_NE(error, ERROR_SUCCESS);
    EXPECT_TRUE(KeyExists(name_));
    held.Reset();
    EXPECT_TRUE(UnloadHive(name_, false, error)) << error;
}

// The customization table over its edge cases, applied to a loaded hive
// that holds what a Windows 7 or 10 image has.
TEST_F(HiveTest, CustomizationCases) {
    struct Case {
        int dpi, major, minor, build;
        int64_t logPixels, win8DpiScaling;  // -1: absent
        bool consoleKeys;                   // the cmd and Varnum keys still there
        int64_t consoleFontSize;            // -1: not written
        int32_t metricsHeight;              // 0: not touched
        bool longPaths;
    } cases[] = {
        {0, 10, 0, 19041, -1, -1, false, -1, 0, true},
        {120, 10, 0, 19041, 120, 1, true, -1, 0, true},
        {144, 6, 1, 7601, 144, 1, true, 0x120000, -18, false},  // Win8DpiScaling left as it was
        {96, 6, 1, 7601, 96, 1, false, -1, -11, false},
        {120, 6, 1, 7601, 120, 1, true, 0xF0000, -15, false},
        {0, 10, 0, 14392, -1, -1, false, -1, 0, false},
        {0, 10, 0, 14393, -1, -1, false, -1, 0, true},
        {0, 11, 0, 22000, -1, -1, false, -1, 0, true},
    };
    const std::wstring systemKey = Unique(L"QFWINPE_TEST_SYSTEM_");
    const std::wstring softwareKey = Unique(L"QFWINPE_TEST_SOFTWARE_");
    const HiveNames hives{systemKey, softwareKey, name_};
    const std::vector<std::wstring> varnumKeys =
        VarnumConsoleKeys(StandardSubpath(kSubpathVarnum), BundleSubpath(kSubpathVarnum));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " on " + std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                     std::to_string(c.build));
        SaveDefaultHive(file_);
        LONG error = 0;
        ASSERT_TRUE(LoadHive(name_, file_, true, error)) << error;
        RegistryInputs in;
        in.screenDpi = c.dpi;
        in.imageMajor = c.major, in.imageMinor = c.minor, in.imageBuild = c.build;
        in.mouseSpeed = 12;
        in.mousePrecision = c.dpi == 144;
        in.mouseSwap = c.dpi == 0;
        in.varnumStandard = &StandardSubpath(kSubpathVarnum);
        in.varnumBundle = &BundleSubpath(kSubpathVarnum);
        EXPECT_TRUE(ApplyRegSteps(CustomizationSteps(in), hives));

        const std::wstring desktop = name_ + L"\\Control Panel\\Desktop";
        EXPECT_EQ(ReadDword(desktop, L"LogPixels"), c.logPixels);
        EXPECT_EQ(ReadDword(desktop, L"Win8DpiScaling"), c.win8DpiScaling);
        const std::wstring cmd = name_ + L"\\Console\\%SystemRoot%_System32_cmd.exe";
        EXPECT_EQ(KeyExists(cmd), c.consoleKeys);
        EXPECT_EQ(KeyExists(name_ + L"\\" + varnumKeys[0]), c.consoleKeys);
        if (c.consoleKeys && c.consoleFontSize == -1) {
            EXPECT_EQ(ReadDword(cmd, L"FontSize"), 0x100000);
        }
        if (c.consoleFontSize != -1) {
            for (const std::wstring& key : {cmd, name_ + L"\\" + varnumKeys[3]}) {
                EXPECT_EQ(ReadDword(key, L"FontSize"), c.consoleFontSize);
                EXPECT_EQ(ReadString(key, L"FaceName"), L"Lucida Console");
                EXPECT_EQ(ReadDword(key, L"FontFamily"), 54);
                EXPECT_EQ(ReadDword(key, L"FontWeight"), 400);
            }
        }
        for (const std::wstring& font : WindowMetricsFontNames()) {
            std::vector<uint8_t> bytes = ReadRaw(desktop + L"\\WindowMetrics", font.c_str());
            const size_t size = font == L"IconFont" ? 60 : kLogFontBytes;
            EXPECT_EQ(bytes, LogFont(c.metricsHeight ? c.metricsHeight : -11, size)) << font.c_str();
        }
        EXPECT_EQ(ReadDword(systemKey + L"\\ControlSet001\\Control\\FileSystem", L"LongPathsEnabled"),
                  c.longPaths ? 1 : -1);
        const std::wstring mouse = name_ + L"\\Control Panel\\Mouse";
        EXPECT_EQ(ReadString(mouse, L"MouseSensitivity"), L"12");
        EXPECT_EQ(ReadString(mouse, L"MouseSpeed"), c.dpi == 144 ? L"1" : L"0");
        EXPECT_EQ(ReadString(mouse, L"MouseThreshold1"), c.dpi == 144 ? L"6" : L"0");
        EXPECT_EQ(ReadString(mouse, L"MouseThreshold2"), c.dpi == 144 ? L"10" : L"0");
        EXPECT_EQ(ReadString(mouse, L"SwapMouseButtons"), c.dpi == 0 ? L"1" : L"0");
        ASSERT_TRUE(UnloadHive(name_, false, error)) << error;
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, systemKey.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, softwareKey.c_str());
    }
}

// What a killed build left loaded goes in the stale-mount cleanup, the
// command-line names and the Api names below the mount folder alike.
TEST_F(HiveTest, StaleHivesAreUnloaded) {
    const std::wstring mount = dir_.File(L"mount");
    const std::vector<std::wstring> stale = StaleHiveNames(mount);
    const std::wstring picked[] = {stale[2], stale[8], stale[9]};  // QFWINPE_SYSTEM, COMPONENTS, NTUSER.DAT
    int copy = 0;
    for (const std::wstring& name : picked) {
        const std::wstring file = dir_.File(L"stale" + std::to_wstring(copy++));
        ASSERT_TRUE(::CopyFileW(file_.c_str(), file.c_str(), FALSE));
        LONG error = 0;
        ASSERT_TRUE(LoadHive(name, file, true, error)) << error;
    }
    WorkerState state;
    BuildConfig config;
    BuildRun run(state, config);
    UnloadImageHives(run, mount);
    for (const std::wstring& name : picked) EXPECT_FALSE(KeyExists(name));
}

TEST(RegistryPlan, LauncherKeyAndRegistrations) {
    const std::wstring system = Unique(L"QFWINPE_TEST_S_"), software = Unique(L"QFWINPE_TEST_W_"),
                       defaults = Unique(L"QFWINPE_TEST_D_");
    const HiveNames hives{system, software, defaults};
    RegistryInputs in;
    in.buildType = 0;
    in.winRE = true;
    in.corvaneFolder = L"C:\\CVW";
    in.buildIdText = L"{ID}";
    std::vector<RegStep> steps = BaseRegistrySteps();
    for (auto* more : {&CorvaneRegistrationSteps, &OstraneRegistrationSteps, &BrindleRegistrationSteps}) {
        std::vector<RegStep> extra = (*more)(L"Quillfen Labs\\Ostrane");
        steps.insert(steps.end(), extra.begin(), extra.end());
    }
    std::vector<RegStep> custom = CustomizationSteps(in);
    steps.insert(steps.end(), custom.begin(), custom.end());
    EXPECT_TRUE(ApplyRegSteps(steps, hives));

    const std::wstring launcher = software + L"\\Quillfen Labs\\QFLauncher";
    EXPECT_EQ(ReadString(launcher, L"CVWPath"), L"C:\\CVW");
    EXPECT_EQ(ReadString(launcher, L"OstranePath"), L"");
    EXPECT_EQ(ReadString(launcher, L"BuildID"), L"{ID}");
    EXPECT_EQ(ReadDword(launcher, L"WinRE"), 1);
    EXPECT_EQ(ReadDword(launcher, L"BootFile"), 0);
    EXPECT_EQ(ReadDword(launcher, L"CVWBootWIM"), 0);
    EXPECT_EQ(ReadString(system + L"\\ControlSet001\\Control\\Session Manager\\Environment", L"QFWinPE"), L"1");
    const std::wstring clsid = software + L"\\Classes\\CLSID\\{AE054212-3535-4430-83ED-D501AA6680E6}";
    EXPECT_EQ(ReadString(clsid, nullptr), L"Shell Name Space ListView");
    EXPECT_EQ(ReadString(clsid + L"\\InProcserver32", nullptr, REG_EXPAND_SZ),
              L"%SystemRoot%\\System32\\explorerframe.dll");
    EXPECT_EQ(ReadString(clsid + L"\\InProcserver32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ReadString(defaults + L"\\Control Panel\\Desktop", L"WallpaperStyle"), L"2");
    EXPECT_EQ(ReadString(software + L"\\Classes\\QFIFile\\DefaultIcon", nullptr),
              L"X:\\Program Files\\Quillfen Labs\\Ostrane\\corvanew.exe,0");
    EXPECT_EQ(ReadString(software + L"\\Classes\\OstraneFile\\shell\\open\\command", nullptr),
              L"\"X:\\Program Files\\Quillfen Labs\\Ostrane\\ostrane.exe\" \"%1\"");
    EXPECT_EQ(ReadString(software + L"\\Classes\\Drive\\shell\\Brindle - Unmount Drive Letter\\command", nullptr),
              L"\"X:\\Program Files\\Quillfen Labs\\Ostrane\\brindle.exe\" unmount %1");
    EXPECT_EQ(ReadString(software + L"\\Classes\\OstraneFile\\shell\\Mount as Drive Letter\\command", nullptr),
              L"\"X:\\Program Files\\Quillfen Labs\\Ostrane\\brindle.exe\" mount * \"%1\"");
    const std::wstring service = system + L"\\ControlSet001\\Services\\Brindle";
    EXPECT_EQ(ReadDword(service, L"Type"), 1);
    EXPECT_EQ(ReadDword(service, L"Start"), 3);
    EXPECT_EQ(ReadDword(service, L"ErrorControl"), 1);
    EXPECT_EQ(ReadString(service, L"ImagePath"), L"system32\\drivers\\brindle.sys");

    // A key that cannot be created is a failure and skips the key that depends on it.
    std::vector<RegStep> blocked = CorvaneRegistrationSteps(L"x");
    const HiveNames nowhere{L"", std::wstring(300, L'x'), L""};
    EXPECT_FALSE(ApplyRegSteps(blocked, nowhere));
    for (const std::wstring& key : {system, software, defaults}) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

TEST(RegistryPlan, NamesAndHeights) {
    HiveNames api = ChooseHiveNames(1, L"C:\\QFWinPE\\mount");
    EXPECT_EQ(api.system, L"{bf1a281b-ad7b-4476-ac95-f47682990ce7}C:/QFWinPE/mount/Windows/system32/config/SYSTEM");
    EXPECT_EQ(api.defaultHive, L"{bf1a281b-ad7b-4476-ac95-f47682990ce7}C:/QFWinPE/mount/Windows/system32/config/DEFAULT");
    EXPECT_EQ(ChooseHiveNames(2, L"C:\\m").software, L"QFWINPE_SOFTWARE");
    std::vector<std::wstring> stale = StaleHiveNames(L"C:\\m");
    ASSERT_EQ(stale.size(), 10u);
    EXPECT_EQ(stale[0], L"QFWINPE_DEFAULT");
    EXPECT_EQ(stale[9], L"{bf1a281b-ad7b-4476-ac95-f47682990ce7}C:/m/Users/Default/NTUSER.DAT");
    std::vector<std::wstring> keys = VarnumConsoleKeys(StandardSubpath(kSubpathVarnum), BundleSubpath(kSubpathVarnum));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], L"Console\\X:_Program Files_Quillfen Labs_Varnum Tool Suite Pro_win_varnumw64.exe");
    EXPECT_EQ(keys[3], L"Console\\X:_Program Files_Quillfen Imaging Suite_Varnum Tool Suite Pro_win_varnumw.exe");
    const int dpis[] = {96, 120, 144, 168, 100};
    const int32_t console[] = {12, 15, 18, 21, 12};
    const int32_t metrics[] = {-11, -15, -18, -21, -12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ConsoleFontHeight(dpis[i]), console[i]);
        EXPECT_EQ(WindowMetricsFontHeight(dpis[i]), metrics[i]);
    }
    EXPECT_EQ(WindowMetricsFontHeight(0), -11);
    std::vector<uint8_t> shortValue = {1, 2, 3};
    EXPECT_FALSE(PatchFontHeight(shortValue, -18));
    EXPECT_EQ(shortValue, (std::vector<uint8_t>{1, 2, 3}));
}
