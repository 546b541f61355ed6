// The image's start-up configuration: what the built image runs when it
// boots (winpeshl.ini or startnet.cmd, the launcher's settings), the files
// that shape the running image, the recovery override and the user's build
// script on the host. Missing sources leave their targets as they were;
// only warnings come out of here, nothing fails a build.
#include <windows.h>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/StartupRules.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/HostInfo.h"
#include "core/ProcessStart.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "core/TextWriter.h"
#include "core/WinHandles.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"
#include "tools/ProcessRunner.h"

namespace qf {
namespace {


void Warn(BuildRun& run, const std::wstring& line) {
    BuildLog::LogLine(line);
    run.warnings = true;
}

void MoveSetupProgram(const BuildRun& run) {
    const std::wstring setup = run.mountFolder + L"\\setup.exe";
    const std::wstring moved = run.mountFolder + L"\\setup_qf_.exe";
    if (!FileExists(setup)) return;
    ::MoveFileExW(setup.c_str(), moved.c_str(), 0);  // never over an earlier build's copy
    ::SetFileAttributesW(moved.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

void PlaceMbrTool(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring source = config.programFolder + L"\\mbr" + run.imageSuffix + L".exe";
    const std::wstring target = run.mountFolder + L"\\Windows\\system32\\mbr.exe";
    if (CopiesMbrTool(config.buildType)) CopyOver(source, target);
    const MbrOutcome outcome = DecideMbrReset(config.buildType, config.mbrReset, FileExists(target));
    if (outcome.warnNotFound)
        Warn(run, FormatText(Text(IDS_START_FMT_WARN_MBR_NOT_FOUND).c_str(), source.c_str()));
    if (outcome.warnBootFile) Warn(run, Text(IDS_START_WARN_MBR_BOOT_FILE));
    config.mbrReset = outcome.mbrReset;
}

void WriteLauncherSettings(const BuildRun& run) {
    const BuildConfig& config = run.config;
    SettingsFile launcher(run.MountedSystem32() + L"\\QFLauncher.ini");
    if (!launcher.Open(false)) return;
    const int itemCount = launcher.ReadInt(L"Menu", L"ItemCount", 0);
    const std::wstring options = L"Options";
    launcher.Write(options, L"InitScriptHide", config.initScriptHide ? L"1" : L"0");
    launcher.Write(options, L"RunScriptHide", config.runScriptHide ? L"1" : L"0");
    launcher.Write(options, L"MouseCursorType", std::to_wstring(config.mouseCursorType));
    launcher.Write(options, L"MouseCursorSize", std::to_wstring(config.mouseCursorSize));
    launcher.Write(options, L"MouseCursorOpts", std::to_wstring(config.mouseCursorOpts));
    if (config.buildType == kBuildCvwWinRE) launcher.Write(options, L"Mode", L"WinRE");

    const MenuFixupTexts texts = MakeMenuFixupTexts(run.subpaths);
    for (int item = 1; item <= itemCount; ++item) {
        const std::wstring section = L"Menu_Item_" + std::to_wstring(item);
        std::wstring path;
        launcher.Read(section, L"Path", path, 512);
        const MenuItemFix fix = FixMenuItemPath(path, texts);
        if (!fix.changed) continue;
        launcher.Write(section, L"Path", fix.path);
        if (fix.varnum) {
            launcher.Write(section, L"Path64", fix.path64);
            launcher.Write(section, L"WorkingDir", fix.workingDir);
        }
    }
}

void CopyCursors(const BuildRun& run) {
    const BuildConfig& config = run.config;
    if (config.mouseCursorOpts & kCursorsNone) return;
    const std::vector<std::wstring> files = CursorFiles(config.mouseCursorType, config.mouseCursorOpts);
    const std::wstring target = run.mountFolder + L"\\Windows\\Cursors";
    ::CreateDirectoryW(target.c_str(), nullptr);
    for (const std::wstring& file : files)
        CopyOver(config.windowsFolder + L"\\Cursors\\" + file, target + L"\\" + file);
}

// The image's copy goes first, so that a script switched off leaves none.
void PlaceScript(const BuildRun& run, const wchar_t* name, bool on) {
    const std::wstring target = run.mountFolder + L"\\Windows\\system32\\" + name;
    ::DeleteFileW(target.c_str());
    if (!on) return;
    const std::wstring source = run.config.configFolder + L"\\" + name;
    ConvertTextFile(source, FileEncoding::Utf8);
    CopyOver(source, target);
}

void CopyConsoleTools(const BuildRun& run) {
    const HostInfo& host = Host();
    const ConsoleToolSource source = ChooseConsoleToolSource(host.Is64BitWindows(), run.image64);
    if (source.folder.empty()) return;
    const std::wstring folder = run.config.windowsFolder + L"\\" + source.folder;
    auto copy = [&] {
        for (const wchar_t* tool : {L"choice.exe", L"timeout.exe"})
            CopyOver(folder + L"\\" + tool, run.MountedSystem32() + L"\\" + tool);
    };
    if (source.redirectionOff) {
        RedirectionOff redirection;
        copy();
    } else {
        copy();
    }
}

// The prefix goes in front of startnet.cmd in one step: the new content is
// written beside it and put in its place only once it is whole, so that a
// failed write never leaves the image without its startnet.cmd.
void PrefixStartnet(const BuildRun& run) {
    const std::wstring prefix = StartnetPrefixLine(run.config.buildType, run.config.mbrReset);
    if (prefix.empty()) return;
    const std::wstring startnet = run.MountedSystem32() + L"\\startnet.cmd";
    const std::wstring staged = startnet + L"2";
    std::string old;
    DWORD error = 0;
    if (!ReadFileBytes(startnet, old, error)) return;
    if (!WriteFileBytes(staged, PrefixedStartnetBytes(prefix, old), error) ||
        !ReplaceWithFile(staged, startnet, error))
        ::DeleteFileW(staged.c_str());
}

void CopyLanguageFonts(const BuildRun& run) {
    const BuildConfig& config = run.config;
    for (const std::wstring& font : LanguageFontFiles(config.languageFontsOpts)) {
        const std::wstring target = run.mountFolder + L"\\Windows\\fonts\\" + font;
        if (FileExists(target)) continue;  // the image's own font stays
        CopyOver(config.windowsFolder + L"\\fonts\\" + font, target);
    }
}

void CopyKeyboardFiles(const BuildRun& run) {
    const HostInfo& host = Host();
    if (!CopiesKeyboardFiles(static_cast<int>(host.major), static_cast<int>(host.minor), run.imageVersion.major,
                             run.imageVersion.minor, run.architectureMatch))
        return;
    RedirectionOff redirection;
    const std::wstring source = run.config.windowsFolder + L"\\System32\\";
    for (const std::wstring& file : KeyboardFiles()) CopyOver(source + file, run.MountedSystem32() + L"\\" + file);
}

void StartVisibleScript(BuildRun& run, const std::wstring& commandLine) {
    std::wstring writable = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    BOOL started;
    DWORD error;
    {
        RedirectionOff redirection;
        started = CreateProcessRetried(nullptr, writable.data(), FALSE, 0, nullptr, &startup, &process);
        error = started ? 0 : ::GetLastError();
    }
    if (!started) {
        Warn(run, FormatText(Text(IDS_START_FMT_WARN_SCRIPT_PROCESS).c_str(), static_cast<int>(error)));
        return;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
}

}  // namespace

void WriteFirstStartupFiles(BuildRun& run) {
    const BuildConfig& config = run.config;
    MoveSetupProgram(run);
    const std::wstring winpeshl = run.MountedSystem32() + L"\\winpeshl.ini";
    DeleteNormal(winpeshl);
    ::DeleteFileW((run.MountedSystem32() + L"\\setup.bmp").c_str());
    PlaceMbrTool(run);
    WriteBuildText(winpeshl, WinpeshlText(config.buildType, config.mbrReset, run.imageVersion.major,
                                          run.imageVersion.minor, config.screenResolution));
    if (config.useStartnetCmd) ::DeleteFileW(winpeshl.c_str());
}

void AdjustQFLauncherFiles(BuildRun& run) {
    WriteLauncherSettings(run);
    CopyCursors(run);
    PlaceScript(run, L"InitScript.cmd", run.config.initScript);
    PlaceScript(run, L"RunScript.cmd", run.config.runScript);
}

void RunBuildScript(BuildRun& run) {
    const BuildConfig& config = run.config;
    if (!config.buildScript) return;
    const std::wstring script = config.configFolder + L"\\BuildScript.cmd";
    if (!FileExists(script)) {
        Warn(run, FormatText(Text(IDS_START_FMT_WARN_SCRIPT_NOT_FOUND).c_str(), script.c_str()));
        return;
    }
    const std::wstring title = Text(IDS_START_RUNNING_BUILD_SCRIPT);
    run.Show(title);
    run.Progress(85, 48);
    BuildLog::LogLine(title + L" (BuildScript.cmd)");

    BuildScriptFacts facts;
    facts.winPE = run.WinPE();
    facts.buildType = config.buildType;
    facts.programFolder = config.programFolder;
    facts.configFolder = config.configFolder;
    facts.mountFolder = run.mountFolder;
    facts.amd64 = config.architecture == kArchAmd64;
    facts.imageSuffix = run.imageSuffix;
    facts.defaultHive = config.defaultHiveKey;
    facts.softwareHive = config.softwareHiveKey;
    facts.systemHive = config.systemHiveKey;
    // In the program's own environment: they stay for every later child.
    for (const auto& [name, value] : BuildScriptEnvironment(facts))
        ::SetEnvironmentVariableW(name.c_str(), value.c_str());

    ConvertTextFile(script, FileEncoding::Utf8);
    const std::wstring commandLine = BuildScriptCommandLine(config.configFolder);
    if (config.buildScriptHide) {
        RunProcess(commandLine, true, 0);
        if (config.buildScriptLog) BuildLog::LogOutputLines();
    } else {
        StartVisibleScript(run, commandLine);
    }
}

void WriteSecondStartupFiles(BuildRun& run) {
    const BuildConfig& config = run.config;
    if (!run.WinPE()) CopyConsoleTools(run);
    if (config.buildType != kBuildCvwWinRE)
        CopyOver(config.configFolder + L"\\startnet.cmd", run.MountedSystem32() + L"\\startnet.cmd");
    PrefixStartnet(run);
    CopyOver(config.programFolder + L"\\dispo" + run.imageSuffix + L".exe", run.MountedSystem32() + L"\\dispo.exe");
    CopyLanguageFonts(run);
}

void WriteWallpaperAndShutdown(BuildRun& run) {
    const BuildConfig& config = run.config;
    CopyOver(config.programFolder + L"\\winpe.bmp", run.MountedSystem32() + L"\\winpe.bmp");
    const std::wstring jpg = run.MountedSystem32() + (run.WinPE() ? L"\\winpe.jpg" : L"\\winre.jpg");
    if (FileExists(jpg)) {
        // The image's own wallpaper belongs to TrustedInstaller.
        RunProcess(L"takeown /f \"" + jpg + L"\"", false, 0);
        RunProcess(L"icacls \"" + jpg + L"\" /grant *S-1-5-32-544:F", false, 0);
        DeleteNormal(jpg);
    }
    CopyOver(config.programFolder + L"\\winpe.jpg", jpg);
    WriteBuildText(run.MountedSystem32() + L"\\shutdown.cmd", L"@echo off\nwpeutil shutdown\n");
}

void WriteRecoveryOverride(BuildRun& run) {
    const BuildConfig& config = run.config;
    const HostInfo& host = Host();
    bool apply = RecoveryOverrideWanted(config.buildType, static_cast<int>(host.major), static_cast<int>(host.minor));
    const std::wstring customization = config.winreFolder + L"\\ReCustomization.xml";
    if (apply && FileExists(customization)) {
        std::string bytes;
        DWORD error = 0;
        if (ReadFileBytes(customization, bytes, error)) {
            if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.erase(0, 3);
            apply = CustomizationNamesCorvane(Utf8ToWide(bytes));
        } else {
            apply = false;
        }
    }
    if (apply) {
        // Through the settings engine: the launcher's file may be UTF-16LE.
        SettingsFile launcher(run.MountedSystem32() + L"\\qflauncher.ini");
        if (launcher.Open(true)) launcher.Write(L"ForceOptions", L"Mode", L"WinRE");
    }
    run.applyCustomization = apply;
    CopyKeyboardFiles(run);
}

}  // namespace qf
