#include <gtest/gtest.h>

#include <functional>

#include "ToolsTestSupport.h"
#include "tools/DismSession.h"
#include "tools/WimQueries.h"

using namespace qf;
using namespace qf::test;

#ifndef QF_SIMDISM_DIR
#error QF_SIMDISM_DIR must name the stand-in DISM build folder
#endif

namespace {

// The stand-in DISM of this build (its libraries and its versions).
std::wstring StandIn(const std::string& relative) {
    std::string unix = std::string(QF_SIMDISM_DIR) + "/" + relative;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The stand-in's host files in this prefix: its rules and call record.
struct StandInState {
    StandInState() { Reset(); }
    ~StandInState() { Reset(); }
    static void Reset() {
        ::CreateDirectoryW(L"C:\\simhost", nullptr);
        ::CreateDirectoryW(L"C:\\simhost\\dism", nullptr);
        for (const wchar_t* f : {L"C:\\simhost\\dism\\config.txt", L"C:\\simhost\\dism\\counts.txt",
                                 L"C:\\simhost\\dism\\mounts.txt", L"C:\\simhost\\calls.log"}) {
            ::DeleteFileW(f);
        }
    }
    static void Config(const std::string& text) { WriteBytes(L"C:\\simhost\\dism\\config.txt", text); }
    static std::string Calls() { return ReadBytes(L"C:\\simhost\\calls.log"); }
};

void CopyInto(const TempDir& dir, const std::string& from, const wchar_t* name) {
    ASSERT_TRUE(::CopyFileW(StandIn(from).c_str(), dir.File(name).c_str(), FALSE)) << from;
}

}  // namespace

TEST(DismSession, EveryOperationNeedsInitialisation) {
    DismSession s;
    bool found = true;
    EXPECT_EQ(s.Shutdown(), kDismNotInitialized);
    EXPECT_EQ(s.MountImage(L"C:\\a.wim", L"C:\\m", false), kDismNotInitialized);
    EXPECT_EQ(s.OpenSession(), kDismNotInitialized);
    EXPECT_EQ(s.CloseSession(), kDismNotInitialized);
    EXPECT_EQ(s.CommitImage(true), kDismNotInitialized);
    EXPECT_EQ(s.UnmountImage(L"C:\\m"), kDismNotInitialized);
    EXPECT_EQ(s.IsMounted(L"C:\\m", found), kDismNotInitialized);
    EXPECT_FALSE(found);
    EXPECT_EQ(s.CleanupMountPoints(), kDismNotInitialized);
    EXPECT_EQ(s.AddPackage(L"C:\\p.cab"), kDismNotInitialized);
    EXPECT_EQ(s.AddDrivers(L"C:\\d", L"", false), kDismNotInitialized);
    EXPECT_EQ(s.AddLanguagePack(L"C:\\lp.cab", L"de-DE"), kDismNotInitialized);
    EXPECT_EQ(s.SetInputLocale(L"0407:00000407"), kDismNotInitialized);
    EXPECT_EQ(s.SetTimeZone(L"UTC"), kDismNotInitialized);
    EXPECT_EQ(s.ExportImage(L"C:\\a.wim", 1, L"C:\\b.wim"), kDismNotInitialized);
    EXPECT_EQ(s.OptimizeWim(L"C:\\a.wim"), kDismNotInitialized);
    EXPECT_EQ(s.RunCommand(L"/cleanup-wim"), kDismFailed);
    EXPECT_EQ(s.Mode(), kDismModeNone);
}

TEST(DismSession, InitialiseShutdownAndAgain) {
    ChildDism child;
    TempDir empty;
    DismSession s;
    EXPECT_EQ(s.Initialize(empty.Path(), 0, true, L"", 2), kDismFailed);  // no dism.exe there
    EXPECT_EQ(s.Mode(), kDismModeNone);
    EXPECT_EQ(s.CleanupMountPoints(), kDismNotInitialized);
    EXPECT_EQ(s.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);
    EXPECT_EQ(s.Mode(), kDismModeCommandLine);
    EXPECT_EQ(s.Initialize(child.dir.Path(), 0, true, L"", 2), kDismAlreadyInitialized);
    EXPECT_EQ(s.Shutdown(), kDismOk);
    EXPECT_EQ(s.Shutdown(), kDismNotInitialized);
    EXPECT_EQ(s.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);

    DismSession system;
    ASSERT_EQ(system.Initialize(L"", 0, true, L"", 2), kDismOk);
    wchar_t expected[MAX_PATH];
    ::ExpandEnvironmentStringsW(L"%SystemRoot%\\System32", expected, MAX_PATH);
    EXPECT_EQ(system.DismFolder(), expected);
}

TEST(DismSession, VersionRulesOfExportAndOptimize) {
    struct Case {
        const char* variant;
        DismVersionNumbers version;
        int exportResult, optimizeResult;
    } cases[] = {
        {"noversion", {0, 0, 0, 0}, kDismTooOld, kDismTooOld},
        {"v6.1", {6, 1, 7601, 17514}, kDismTooOld, kDismTooOld},
        // 6.2 may optimise; its run here fails on the missing WIM (not too old).
        {"v6.2", {6, 2, 9200, 16384}, kDismTooOld, kDismExitCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        StandInState state;
        TempDir dir;
        CopyInto(dir, std::string(c.variant) + "/dism.exe", L"dism.exe");
        DismSession s;
        ASSERT_EQ(s.Initialize(dir.Path(), 0, true, L"", 2), kDismOk);  // an unreadable version is no failure
        DismVersionNumbers v = s.DismVersion();
        EXPECT_EQ(v.major, c.version.major);
        EXPECT_EQ(v.minor, c.version.minor);
        EXPECT_EQ(v.build, c.version.build);
        EXPECT_EQ(v.revision, c.version.revision);
        EXPECT_EQ(s.ExportImage(dir.File(L"a.wim"), 1, dir.File(L"b.wim")), c.exportResult);
        EXPECT_EQ(s.OptimizeWim(dir.File(L"missing.wim")), c.optimizeResult);
        if (c.optimizeResult == kDismTooOld) {
            EXPECT_EQ(StandInState::Calls(), "<missing>");  // nothing ran
        }
    }
}

namespace {

// A session on the test child, with an image "mounted" by it.
class MountedChildTest : public testing::Test {
protected:
    void SetUp() override {
        mount = child.dir.File(L"mount dir");
        ASSERT_EQ(session.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);
        ASSERT_EQ(session.MountImage(L"C:\\build\\winre.wim", mount, false), kDismOk);
    }
    std::string LastCall() {
        std::vector<std::string> calls = child.Calls();
        return calls.empty() ? std::string() : calls.back();
    }
    std::string Args(const std::string& args) { return child.Exe() + " " + args; }
    std::string M() {
        std::string quoted = "\"";
        quoted += Narrow(mount);
        return quoted + "\"";
    }

    ChildDism child;
    std::wstring mount;
    DismSession session;
};

}  // namespace

TEST_F(MountedChildTest, OperationsRunTheirExactCommandLines) {
    EXPECT_EQ(LastCall(), Args("/Mount-Wim /WimFile:\"C:\\build\\winre.wim\" /index:1 /MountDir:" + M()));
    EXPECT_EQ(session.MountFolder(), mount);
    EXPECT_EQ(session.CommitImage(true), kDismOk);
    EXPECT_EQ(LastCall(), Args("/Commit-Wim /MountDir:" + M()));
    EXPECT_EQ(session.SetTimeZone(L"W. Europe Standard Time"), kDismOk);
    EXPECT_EQ(LastCall(), Args("/Set-TimeZone:\"W. Europe Standard Time\" /image:" + M()));
    EXPECT_EQ(session.SetInputLocale(L"0407:00000407"), kDismOk);
    EXPECT_EQ(LastCall(), Args("/set-inputlocale:0407:00000407 /image:" + M()));
    size_t before = child.Calls().size();
    EXPECT_EQ(session.AddLanguagePack(L"C:\\lp\\de-de.cab", L"de-DE"), kDismOk);
    std::vector<std::string> calls = child.Calls();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls[before], Args("/add-package /packagepath:\"C:\\lp\\de-de.cab\" /image:" + M()));
    EXPECT_EQ(calls[before + 1], Args("/set-allintl:de-DE /image:" + M()));
    EXPECT_EQ(session.UnmountImage(L"C:\\other"), kDismOk);
    EXPECT_EQ(LastCall(), Args("/Unmount-Wim /MountDir:\"C:\\other\" /discard"));
    EXPECT_EQ(session.UnmountImage(), kDismOk);
    EXPECT_EQ(LastCall(), Args("/Unmount-Wim /MountDir:" + M() + " /discard"));
    EXPECT_EQ(session.MountFolder(), mount);  // still known after unmounting
}

TEST_F(MountedChildTest, RefusedValuesRunNothing) {
    size_t before = child.Calls().size();
    EXPECT_EQ(session.AddPackage(L"C:\\p\".cab"), kDismFailed);
    EXPECT_EQ(session.AddLanguagePack(L"C:\\lp.cab", L"de DE"), kDismFailed);
    EXPECT_EQ(session.AddLanguagePack(L"C:\\lp.cab", L"de\"DE"), kDismFailed);
    EXPECT_EQ(session.AddLanguagePack(L"C:\\l\"p.cab", L"de-DE"), kDismFailed);
    EXPECT_EQ(session.SetInputLocale(L"0407:00000407 /x"), kDismFailed);
    EXPECT_EQ(session.SetTimeZone(L"UTC\" /x"), kDismFailed);
    EXPECT_EQ(session.ExportImage(L"C:\\a\".wim", 1, L"C:\\b.wim"), kDismTooOld);  // the child has no version
    EXPECT_EQ(session.UnmountImage(L"C:\\m\"x"), kDismFailed);
    TempDir drivers;
    WriteBytes(drivers.File(L"a.inf"), "[Version]\r\n");
    // The second folder's refusal stops the first folder's run as well.
    EXPECT_EQ(session.AddDrivers(drivers.Path(), L"C:\\d\"x", false), kDismFailed);
    EXPECT_EQ(session.MountImage(L"C:\\a\".wim", mount, false), kDismFailed);
    EXPECT_EQ(child.Calls().size(), before);
}

TEST_F(MountedChildTest, EmptyArgumentsAndResults) {
    EXPECT_EQ(session.AddPackage(L""), kDismNoImage);
    EXPECT_EQ(session.SetTimeZone(L""), kDismNoImage);
    EXPECT_EQ(session.SetInputLocale(L""), kDismNoImage);
    EXPECT_EQ(session.AddLanguagePack(L"", L"de-DE"), kDismFailed);
    EXPECT_EQ(session.AddLanguagePack(L"C:\\lp.cab", L""), kDismFailed);
    EXPECT_EQ(session.ExportImage(L"C:\\a.wim", 0, L"C:\\b.wim"), kDismFailed);
    EXPECT_EQ(session.ExportImage(L"", 1, L"C:\\b.wim"), kDismFailed);
    bool found = true;
    EXPECT_EQ(session.IsMounted(L"", found), kDismNoImage);
    EXPECT_EQ(session.RunCommand(L"fail 6"), kDismExitCode);
    EXPECT_EQ(session.LastExitCode(), 6u);
    EXPECT_EQ(session.OutputLines(), std::vector<std::wstring>{L"failing"});
    EXPECT_EQ(session.RunCommand(L"lines-lf"), kDismOk);
    EXPECT_EQ(session.LastExitCode(), 0u);
}

TEST_F(MountedChildTest, NothingIsRunWhenThereIsNothingToDo) {
    ASSERT_TRUE(::DeleteFileW(child.dir.File(L"dism.exe").c_str()));  // a run would now fail with 8
    EXPECT_EQ(session.CommitImage(false), kDismOk);
    TempDir noDrivers;
    ::CreateDirectoryW(noDrivers.File(L"sub").c_str(), nullptr);
    WriteBytes(noDrivers.File(L"sub\\readme.txt"), "x");
    WriteBytes(noDrivers.File(L"driver.infx"), "x");
    EXPECT_EQ(session.AddDrivers(noDrivers.Path(), noDrivers.Path(), false), kDismOk);
    EXPECT_EQ(session.AddDrivers(L"", L"", false), kDismFailed);
    EXPECT_EQ(session.CommitImage(true), kDismFailed);
}

TEST_F(MountedChildTest, DriversOfEachFolderInOneRunEach) {
    TempDir one, two, none;
    ::CreateDirectoryW(one.File(L"net").c_str(), nullptr);
    WriteBytes(one.File(L"net\\e1g.inf"), "x");
    WriteBytes(one.File(L"STOR.INF"), "x");
    WriteBytes(two.File(L"usb3.inf"), "x");
    size_t before = child.Calls().size();
    EXPECT_EQ(session.AddDrivers(one.Path(), two.Path(), true), kDismOk);
    std::vector<std::string> calls = child.Calls();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls[before], Args("/Add-Driver /driver:\"" + Narrow(one.Path()) + "\" /image:" + M() +
                                  " /recurse /ForceUnsigned"));
    EXPECT_EQ(calls[before + 1], Args("/Add-Driver /driver:\"" + Narrow(two.Path()) + "\" /image:" + M() +
                                      " /recurse /ForceUnsigned"));
    // A folder without .inf files is not run.
    EXPECT_EQ(session.AddDrivers(none.Path(), two.Path(), false), kDismOk);
    EXPECT_EQ(child.Calls().size(), before + 3);
    EXPECT_EQ(child.Calls().back(), Args("/Add-Driver /driver:\"" + Narrow(two.Path()) + "\" /image:" + M() + " /recurse"));
}

// The WIM queries return early on a refused path, an old DISM or a session
// that is not initialised: never with the lines of the command before.
TEST(WimQueries, EarlyReturnsEmptyTheOutput) {
    ChildDism child;  // no version: older than 6.2
    DismSession s;
    ASSERT_EQ(s.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);
    WimInfo info;
    ImagePrograms programs;
    struct Case {
        const char* name;
        std::function<int()> query;
        int result;
    } cases[] = {
        {"info, empty path", [&] { return GetWimInfo(s, L"", info); }, kDismFailed},
        {"info, quoted path", [&] { return GetWimInfo(s, L"C:\a\".wim", info); }, kDismFailed},
        {"programs, empty path", [&] { return ListImagePrograms(s, L"", programs); }, kDismFailed},
        {"programs, quoted path", [&] { return ListImagePrograms(s, L"C:\a\".wim", programs); }, kDismFailed},
        {"programs, DISM older than 6.2", [&] { return ListImagePrograms(s, L"C:\a.wim", programs); }, kDismTooOld},
        {"info, not initialised", [&] { s.Shutdown(); return GetWimInfo(s, L"C:\a.wim", info); }, kDismNotInitialized},
        {"programs, not initialised", [&] { return ListImagePrograms(s, L"C:\a.wim", programs); }, kDismNotInitialized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (s.Mode() != kDismModeNone) {
            EXPECT_EQ(s.RunCommand(L"fail 6"), kDismExitCode);
        }
        s.OutputLines().push_back(L"from before");
        EXPECT_EQ(c.query(), c.result);
        EXPECT_TRUE(s.OutputLines().empty());
        EXPECT_EQ(s.LastExitCode(), 0u);
    }
    EXPECT_EQ(child.Calls().size(), 6u);  // the "fail 6" runs only
}

TEST(DismSessionNoImage, OperationsOnTheImageNeedAMountFolder) {
    ChildDism child;
    DismSession s;
    ASSERT_EQ(s.Initialize(child.dir.Path(), 0, true, L"", 2), kDismOk);
    EXPECT_EQ(s.CommitImage(true), kDismNoImage);
    EXPECT_EQ(s.UnmountImage(), kDismNoImage);
    EXPECT_EQ(s.AddPackage(L"C:\\p.cab"), kDismNoImage);
    EXPECT_EQ(s.AddDrivers(L"C:\\d", L"", false), kDismNoImage);
    EXPECT_EQ(s.AddLanguagePack(L"C:\\lp.cab", L"de-DE"), kDismNoImage);
    EXPECT_EQ(s.SetInputLocale(L"0407:00000407"), kDismNoImage);
    EXPECT_EQ(s.SetTimeZone(L"UTC"), kDismNoImage);
    // A failed mount leaves no mount folder either.
    EXPECT_EQ(s.MountImage(L"C:\\a.wim", L"C:\\m", false), kDismOk);
    ASSERT_TRUE(::DeleteFileW(child.dir.File(L"dism.exe").c_str()));
    EXPECT_EQ(s.MountImage(L"C:\\a.wim", L"C:\\m", false), kDismFailed);
    EXPECT_EQ(s.CommitImage(true), kDismNoImage);
}

// --- the programming interface (the stand-in's dismapi.dll) ---------------

namespace {

class ApiTest : public testing::Test {
protected:
    void Install(const std::string& variant) {
        CopyInto(dir, variant + "/dism.exe", L"dism.exe");
        CopyInto(dir, variant + "/dismapi.dll", L"dismapi.dll");
    }
    StandInState state;
    TempDir dir;
};

}  // namespace

TEST_F(ApiTest, FallBacksLeaveOneWarningAndUseDismExe) {
    struct Case {
        const char* name;
        const char* variant;  // nullptr: a file that is no library
        const char* config;
        const wchar_t* warning;
    } cases[] = {
        {"not loadable", nullptr, "", L"Warning: Unable to load DISM API ("},
        {"an entry point missing", "partial", "", L"Warning: Unable to link to DISM API"},
        {"initialisation fails", ".", "fail initialize 1 exit=0x80004005\n", L"Warning: Unable to initialize DISM API"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInState::Reset();
        StandInState::Config(c.config);
        if (c.variant) {
            Install(c.variant);
        } else {
            Install(".");
            WriteBytes(dir.File(L"dismapi.dll"), "MZ but nothing else");
        }
        DismSession s;
        ASSERT_EQ(s.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
        EXPECT_EQ(s.Mode(), kDismModeCommandLine);
        ASSERT_EQ(s.OutputLines().size(), 1u);
        EXPECT_EQ(s.OutputLines()[0].rfind(c.warning, 0), 0u) << Narrow(s.OutputLines()[0]);
    }
}

TEST_F(ApiTest, ElevationRequiredEndsTheAttemptWithoutFallBack) {
    Install(".");
    StandInState::Config("fail initialize 1 exit=0x800702E4\n");
    DismSession s;
    EXPECT_EQ(s.Initialize(dir.Path(), 0, false, L"", 2), kDismElevationRequired);
    EXPECT_EQ(s.Mode(), kDismModeNone);
    EXPECT_EQ(s.CleanupMountPoints(), kDismNotInitialized);
}

TEST_F(ApiTest, ApiModeInitialisesWithTheLogAndShutsDown) {
    Install(".");
    {
        DismSession s;
        ASSERT_EQ(s.Initialize(dir.Path(), 0, false, L"C:\\QFWinPE\\DISM.log", 0), kDismOk);
        EXPECT_EQ(s.Mode(), kDismModeApi);
        EXPECT_TRUE(s.OutputLines().empty());
        EXPECT_EQ(s.Shutdown(), kDismOk);
        EXPECT_EQ(s.Mode(), kDismModeNone);
    }
    EXPECT_NE(StandInState::Calls().find("dismapi\tDismInitialize\t0\tC:\\QFWinPE\\DISM.log\t(null)\r\n"), std::string::npos);
    EXPECT_NE(StandInState::Calls().find("dismapi\tDismShutdown\r\n"), std::string::npos);
    // Destruction shuts the interface down as well.
    StandInState::Reset();
    {
        DismSession s;
        ASSERT_EQ(s.Initialize(dir.Path(), 0, false, L"", 5), kDismOk);
    }
    EXPECT_NE(StandInState::Calls().find("dismapi\tDismInitialize\t2\t(null)\t(null)\r\n"), std::string::npos);
    EXPECT_NE(StandInState::Calls().find("dismapi\tDismShutdown\r\n"), std::string::npos);
    StandInState::Reset();
    StandInState::Config("fail shutdown 1 exit=0x80004005\n");
    DismSession failing;
    ASSERT_EQ(failing.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
    EXPECT_EQ(failing.Shutdown(), kDismFailed);
    EXPECT_EQ(failing.Mode(), kDismModeNone);
}

TEST_F(ApiTest, WindowsVistaAndForcedCommandLineNeverTryTheInterface) {
    Install(".");
    DismSession vista;
    vista.UseHostVersion(6, 0);
    EXPECT_EQ(vista.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
    EXPECT_EQ(vista.Mode(), kDismModeCommandLine);
    DismSession forced;
    EXPECT_EQ(forced.Initialize(dir.Path(), 0, true, L"", 2), kDismOk);
    EXPECT_EQ(forced.Mode(), kDismModeCommandLine);
    EXPECT_TRUE(vista.OutputLines().empty());
    EXPECT_EQ(StandInState::Calls(), "<missing>");
    DismSession seven;
    seven.UseHostVersion(6, 1);
    EXPECT_EQ(seven.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
    EXPECT_EQ(seven.Mode(), kDismModeApi);
}

TEST_F(ApiTest, TheDismFolderGoesInFrontOfALongPathUnlessBit2) {
    Install("partial");  // falls back after the load: PATH handling still happens
    std::vector<wchar_t> saved(32768);
    DWORD n = ::GetEnvironmentVariableW(L"PATH", saved.data(), 32768);
    std::wstring original(saved.data(), n);
    std::wstring longPath = original + L";" + std::wstring(2500, L'p');
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", longPath.c_str()));
    auto path = [] {
        std::vector<wchar_t> buffer(32768);
        DWORD len = ::GetEnvironmentVariableW(L"PATH", buffer.data(), 32768);
        return std::wstring(buffer.data(), len);
    };
    DismSession keep;
    ASSERT_EQ(keep.Initialize(dir.Path(), 0x02, false, L"", 2), kDismOk);
    EXPECT_EQ(path(), longPath);
    DismSession s;
    ASSERT_EQ(s.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
    EXPECT_EQ(path(), dir.Path() + L";" + longPath);
    ::SetEnvironmentVariableW(L"PATH", original.c_str());
}

TEST_F(ApiTest, MountTableAndSessionsThroughTheInterface) {
    Install(".");
    WriteBytes(L"C:\\simhost\\dism\\mounts.txt", "C:\\QFWinPE\\mount|C:\\QFWinPE\\build\\winre.wim|1|rw|10.0.19041.1\n");
    DismSession s;
    ASSERT_EQ(s.Initialize(dir.Path(), 0, false, L"", 2), kDismOk);
    ASSERT_EQ(s.Mode(), kDismModeApi);
    bool found = false;
    EXPECT_EQ(s.IsMounted(L"QFWinPE\\mount", found), kDismOk);
    EXPECT_TRUE(found);
    EXPECT_EQ(s.IsMounted(L"qfwinpe\\mount", found), kDismOk);  // case-sensitive
    EXPECT_FALSE(found);
    EXPECT_NE(StandInState::Calls().find("dismapi\tDismDelete\r\n"), std::string::npos);
    // No image mounted by this session: no API session either.
    EXPECT_EQ(s.CommitImage(true), kDismNoImage);
    EXPECT_EQ(s.AddPackage(L"C:\\p.cab"), kDismNoImage);
    EXPECT_EQ(s.OpenSession(), kDismExitCode);  // the stand-in knows no empty mount folder
    EXPECT_EQ(s.LastExitCode(), 0xC1420126u);
    StandInState::Config("fail get-mountedwiminfo * exit=0x80004005\n");
    EXPECT_EQ(s.IsMounted(L"QFWinPE", found), kDismFailed);
    EXPECT_EQ(s.LastExitCode(), 0x80004005u);
}
