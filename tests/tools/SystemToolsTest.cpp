#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "process/OptionalFunctions.h"
#include "process/SystemTools.h"
#include "tools/ProcessRunner.h"

using namespace qf;
using namespace qf::test;

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(::towlower(c));
    return text;
}

// The test's current folder for its length.
struct CurrentFolder {
    wchar_t saved[MAX_PATH] = {};
    explicit CurrentFolder(const std::wstring& folder) {
        ::GetCurrentDirectoryW(MAX_PATH, saved);
        EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(saved); }
};

}  // namespace

TEST(SystemTools, PathsAndCommandLines) {
    EXPECT_EQ(SystemToolPathIn(L"C:\\Windows", L"bcdedit.exe"), L"C:\\Windows\\System32\\bcdedit.exe");
    EXPECT_EQ(SystemToolPathIn(L"D:\\WINNT\\", L"reagentc.exe"), L"D:\\WINNT\\System32\\reagentc.exe");
    EXPECT_EQ(SystemFolderIn(L"C:\\Windows"), L"C:\\Windows\\System32");
    EXPECT_EQ(SystemToolCommandLine(L"C:\\Windows\\System32\\bcdedit.exe", L"/enum all"),
              L"\"C:\\Windows\\System32\\bcdedit.exe\" /enum all");
    EXPECT_EQ(SystemToolCommandLine(L"C:\\Windows\\System32\\notepad.exe", L""),
              L"\"C:\\Windows\\System32\\notepad.exe\"");
}

// The Windows folder is the system's: a changed SystemRoot variable (which
// whoever starts the program controls) does not move the tools.
TEST(SystemTools, WindowsFolderIgnoresTheEnvironment) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemWindowsDirectoryW(system, MAX_PATH), 0u);
    wchar_t saved[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"SystemRoot", saved, MAX_PATH), 0u);
    ::SetEnvironmentVariableW(L"SystemRoot", L"C:\\Planted");
    const std::wstring folder = SystemWindowsFolder();
    const std::wstring tool = SystemToolPath(L"bcdedit.exe");
    ::SetEnvironmentVariableW(L"SystemRoot", saved);
    EXPECT_EQ(Lower(folder), Lower(system));
    EXPECT_EQ(Lower(tool), Lower(std::wstring(system) + L"\\system32\\bcdedit.exe"));
}

// A tool of the same name in the current folder runs for a bare name (the
// first half shows the plant works); by full path the system's own runs,
// with the redirection off (the 64-bit one on 64-bit Windows).
TEST(SystemTools, APlantedToolInTheCurrentFolderNeverRuns) {
    LogSandbox log;
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    TempDir planted;
    ASSERT_TRUE(::CopyFileW((ExeFolder() + L"\\planted_tool.exe").c_str(), planted.File(L"cmd.exe").c_str(), FALSE));
    const std::wstring record = planted.File(L"planted.log");
    CurrentFolder current(planted.Path());

    RunProcess(L"cmd /c echo real", false, 0);
    ASSERT_TRUE(Exists(record)) << "the planted cmd.exe did not run for the bare name";
    ASSERT_TRUE(::DeleteFileW(record.c_str()));

    RunSystemTool(L"cmd.exe", L"/c echo %PROCESSOR_ARCHITECTURE%", 0);
    EXPECT_FALSE(Exists(record)) << ReadBytes(record);
    const wchar_t* arch = Host().Is64BitWindows() ? L"AMD64" : L"x86";
    EXPECT_EQ(LastProcessOutput().lines, std::vector<std::wstring>{arch});
    EXPECT_EQ(LastProcessOutput().lastExitCode, 0u);
}

// A missing tool is a start failure with the system's code, not a search
// elsewhere.
TEST(SystemTools, AMissingToolIsAStartFailure) {
    LogSandbox log;
    std::vector<std::wstring> shown;
    static std::vector<std::wstring>* sink = nullptr;
    sink = &shown;
    SetStartFailureReporter([](const std::wstring& text) { sink->push_back(text); });
    RunSystemTool(L"no-such-tool.exe", L"/x", 0);
    SetStartFailureReporter(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"Error: Process failed to start (Code 2).");
    EXPECT_TRUE(LastProcessOutput().lines.empty());
}
