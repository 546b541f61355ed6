#include "app/Startup.h"

#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Dispatch.h"
#include "app/Paths.h"
#include "app/RequiredFiles.h"
#include "app/SettingsLoad.h"
#include "build/BuildConfig.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/WorkerSlots.h"
#include "discovery/InstallRecord.h"
#include "process/DpiTable.h"
#include "process/GeneralSettings.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "process/TimeZones.h"
#include "res/TextIds.h"
#include "ui/SharedResources.h"

namespace qf {
namespace {

void ShowError(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), Text(IDS_PROGRAM_NAME).c_str(), MB_OK | MB_ICONERROR);
}

// programFolder empty: the folder of the program's own file.
void SetUpPaths(const std::wstring& programFolder) {
    ProgramPaths& p = Process().paths;
    if (programFolder.empty()) {
        wchar_t module[520];
        DWORD length = ::GetModuleFileNameW(nullptr, module, 520);
        if (length >= 520) length = 519;
        p.programFolder = FolderOfFile(std::wstring_view(module, length));
    } else {
        p.programFolder = programFolder;
    }
    p.settingsPath = FormatText(L"%s\\QFWinPE.ini", p.programFolder.c_str());
    wchar_t current[MAX_PATH * 2];
    DWORD currentLength = ::GetCurrentDirectoryW(MAX_PATH * 2, current);
    p.startingDirectory = currentLength > 0 && currentLength < MAX_PATH * 2 ? current : L"";
    ::SetCurrentDirectoryW((p.programFolder + L"\\").c_str());
    p.configFolder = p.programFolder + L"\\config";
}

void OpenLog() {
    ProgramPaths& p = Process().paths;
    const GeneralSettings& g = General();
    p.dismLogPath = p.programFolder + L"\\DISM.log";
    if (g.dismLogReset) ::DeleteFileW(p.dismLogPath.c_str());
    p.logPath = FormatText(L"%s\\QFWinPE.log", p.programFolder.c_str());
    BuildLog::Open(p.logPath, g.log);  // LogReset, then the UTF-8 conversion
}

std::wstring ExpandSystemRoot() {
    wchar_t buffer[MAX_PATH];
    DWORD length = ::ExpandEnvironmentStringsW(L"%SystemRoot%", buffer, MAX_PATH);
    return length > 0 && length <= MAX_PATH ? buffer : L"";
}

// The wizard path: the required-files check, then the settings file and the wizard.
void RunWizardPath() {
    if (CheckRequiredFiles(Process().paths.programFolder)) {
        PrepareSettingsFile();
        BuildLog::LogText(IDS_INITIALIZATION_COMPLETE);
        ShowWizard();
        return;
    }
    Process().exitCode = kExitRequiredFilesMissing;
    BuildLog::LogText(IDS_INITIALIZATION_COMPLETE);
    BuildLog::LogText(IDS_ERR_REQUIRED_NOT_FOUND);
    ShowError(Text(IDS_ERR_REQUIRED_EXIT));
}

void Shutdown(bool comInitialised) {
    // The settings paths page's worker is the only one that can outlive its
    // window; nothing is released while it may still run.
    if (Workers().paths.IsRunning()) Workers().paths.Stop();
    BuildLog::LogLine(FormatText(Text(IDS_FMT_PROGRAM_EXITING).c_str(), Process().exitCode));
    ReleaseTaskbarAndBitmaps();
    ReleaseOptionalFunctions(SystemLibraryAccess(), Optional());
    ReleaseFontsAndHook();
    if (comInitialised) ::CoUninitialize();
}

}  // namespace

void StaticSetup() {
    ResourceText::LookUpSetDllDirectory();
    RegisterTaskbarMessage();
    ProbeHost();
    SetUpInstallRecords();
    Workers();  // the seven slots exist before any window can bind one
    CreateBuildConfigs();
}

int PrepareProcess(const std::wstring& programFolder) {
    SetUpPaths(programFolder);
    LoadGeneralSettings(Process().paths.settingsPath);
    OpenLog();

    BuildLog::LogLine(std::wstring(75, L'-'));
    BuildLog::LogLine(FormatText(Text(IDS_FMT_PROGRAM_AND_VERSION).c_str(), Text(IDS_PROGRAM_NAME).c_str(),
                                 Text(IDS_PROGRAM_VERSION).c_str()));
    BuildLog::LogText(IDS_INITIALIZING);
    BuildDpiChoiceList();

    const HostInfo& host = Host();
    if (!IsWindowsXPOrLater(host)) {
        BuildLog::LogText(IDS_ERR_REQUIRES_XP);
        ShowError(Text(IDS_ERR_REQUIRES_XP));
        return kExitWindowsTooOld;
    }
    BuildLog::LogLine(FormatText(Text(IDS_FMT_WINDOWS_VERSION).c_str(), host.productName.c_str(),
                                 VersionText(host, true).c_str()) +
                      Text(host.Is64BitWindows() ? IDS_ARCH_X64_CLOSE : IDS_ARCH_X86_CLOSE));

    BindResult bound = BindOptionalFunctions(host, SystemLibraryAccess(), Optional());
    for (const std::wstring& library : bound.warnings)
        BuildLog::LogLine(FormatText(Text(IDS_FMT_WARN_LINK).c_str(), library.c_str()));
    if (!bound.ok) {
        std::wstring error = FormatText(Text(IDS_FMT_ERR_LINK_REQUIRED).c_str(), bound.failedLibrary.c_str());
        BuildLog::LogLine(error);
        ShowError(error);
        return kExitRequiredFunctionMissing;
    }
    Process().paths.windowsFolder = ExpandSystemRoot();
    BuildTimeZoneList();
    return kExitSuccess;
}

int RunProgram(HINSTANCE, int) {
    ProcessState& process = Process();
    ResourceText::SelectAtStartup();
    LoadBuildConfigTexts();
    process.centringMonitor = ::MonitorFromWindow(::GetForegroundWindow(), MONITOR_DEFAULTTONEAREST);
    if (int failed = PrepareProcess({}); failed != kExitSuccess) return failed;
    const HostInfo& host = Host();

    LoadRichEdit(SystemLibraryAccess(), Optional());
    ComputeScaleFactors(process.scaleX, process.scaleY);
    CreateCaptionFonts(IsWindowsVistaOrLater(host), process.scaleX);
    if (IsWindows7OrLater(host)) CreateMenuCheckBitmaps();
    bool comInitialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    InstallMessageHook();

    const wchar_t* commandLine = ::GetCommandLineW();
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(commandLine, &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; argv != nullptr && i < count; ++i) arguments.emplace_back(argv[i]);
    if (argv != nullptr) ::LocalFree(argv);

    bool showWizard = arguments.empty() || DispatchCommandLine(arguments, commandLine);
    if (showWizard) RunWizardPath();

    Shutdown(comInitialised);
    return process.exitCode;
}

}  // namespace qf
