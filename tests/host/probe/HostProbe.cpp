// A small program of the integration tests, run inside a simulated host: it
// sets up what start-up sets up for these operations (host probe, optional
// functions, Windows folder, log) and runs one WIM information or WinRE
// location operation, writing what it found as NAME=VALUE lines (UTF-8) to
// the file given first.
//
//   hostprobe.exe OUTFILE locate [--no-search]
//   hostprobe.exe OUTFILE bootmgr | bcdid TEXT | ntdevice NAME
//   hostprobe.exe OUTFILE wiminfo WIM [DISMFOLDER] | programs WIM [DISMFOLDER]
//                                      (dism.exe of System32 unless given)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "discovery/InstalledWinRE.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "tools/DismSession.h"
#include "tools/ProcessRunner.h"
#include "tools/WimQueries.h"

using namespace qf;

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string out;
void Put(const char* name, const std::wstring& value) { out += std::string(name) + "=" + Utf8(value) + "\n"; }
void Put(const char* name, long long value) { Put(name, std::to_wstring(value)); }

void SetUp() {
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    wchar_t buffer[MAX_PATH];
    DWORD n = ::ExpandEnvironmentStringsW(L"%SystemRoot%", buffer, MAX_PATH);
    Process().paths.windowsFolder = n > 0 && n <= MAX_PATH ? buffer : L"";
    BuildLog::SetPath(L"C:\\simhost\\probe.log");
    BuildLog::SetSettings(LogSettings{});
    SetStartFailureReporter([](const std::wstring& text) { BuildLog::LogLine(L"(shown) " + text); });
}

void PutDism(DismSession& dism, int result) {
    Put("result", result);
    Put("exitcode", static_cast<long long>(dism.LastExitCode()));
    Put("outputlines", static_cast<long long>(dism.OutputLines().size()));
}

int Run(const std::vector<std::wstring>& args) {
    const std::wstring& what = args[0];
    if (what == L"locate") {
        WinRELocateTrace trace;
        LocateInstalledWinRE(!(args.size() > 1 && args[1] == L"--no-search"), &trace);
        const InstalledWinRE& w = InstalledWinREState();
        Put("active", w.activeFolder);
        Put("file", w.fileName);
        Put("located", w.locatedFolder);
        Put("attributes", static_cast<long long>(w.fileAttributes));
        Put("freemib", static_cast<long long>(w.freeSpaceMiB));
        Put("bcdqueried", trace.bcdQueried);
        Put("bcdpath", trace.bcdFilePath);
        Put("searched", trace.searched);
        std::wstring notes;
        for (UINT note : LogInstalledWinRELocation(w, trace)) notes += (notes.empty() ? L"" : L",") + std::to_wstring(note);
        Put("note", notes);
        return 0;
    }
    if (what == L"bootmgr") {
        std::wstring device;
        Put("found", FindBootManagerDevice(device));
        Put("device", device);
        return 0;
    }
    if (what == L"bcdid" && args.size() > 1) {
        RunProcess(L"bcdedit /enum all", true, 0);
        std::wstring id;
        FindBcdIdentifierByDescription(args[1], id);
        Put("exitcode", static_cast<long long>(LastProcessOutput().lastExitCode));
        Put("identifier", id);
        return 0;
    }
    if (what == L"ntdevice" && args.size() > 1) {
        std::wstring volume;
        Put("found", NtDeviceToVolumePath(args[1], volume));
        Put("volume", volume);
        return 0;
    }
    if ((what == L"wiminfo" || what == L"programs") && args.size() > 1) {
        DismSession dism;
        int init = dism.Initialize(args.size() > 2 ? args[2] : L"", 0, true, L"", 2);
        Put("init", init);
        if (what == L"wiminfo") {
            WimInfo info;
            info.major = 99;  // must be cleared
            PutDism(dism, GetWimInfo(dism, args[1], info));
            Put("version", std::to_wstring(info.major) + L"." + std::to_wstring(info.minor) + L"." +
                               std::to_wstring(info.build));
            Put("spbuild", info.servicePackBuild);
            Put("splevel", info.servicePackLevel);
            Put("arch", info.architecture);
            Put("recovery", info.isRecoveryEnvironment);
            Put("default", info.defaultLanguage);
            std::wstring languages;
            for (const std::wstring& l : info.languages) languages += (languages.empty() ? L"" : L",") + l;
            Put("languages", languages);
        } else {
            ImagePrograms programs;
            PutDism(dism, ListImagePrograms(dism, args[1], programs));
            static const char* names[] = {"corvane", "ostrane", "brindle", "coppice", "varnum",
                                          "qflauncher", "qfwinpe", "qfwinre", "builder"};
            for (int i = 0; i < kImageProgramCount; ++i) {
                const ImageProgramEntry& e = programs.entries[i];
                std::string n = names[i];
                Put((n + ".present").c_str(), e.present);
                Put((n + ".version").c_str(), e.versionText);
                Put((n + ".p1").c_str(), e.p1);
                Put((n + ".x64").c_str(), e.is64Bit);
            }
            Put("recovery", programs.isRecoveryEnvironment);
            Put("dismtooold", programs.dismTooOld);
            Put("cvwbootwim", programs.cvwBootWim);
        }
        dism.Shutdown();
        return 0;
    }
    return 2;
}

}  // namespace

int wmain() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    if (argv) ::LocalFree(argv);
    if (args.size() < 2) return 2;
    SetUp();
    std::wstring outFile = args[0];
    args.erase(args.begin());
    int code = Run(args);
    FILE* f = _wfopen(outFile.c_str(), L"wb");
    if (!f) return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return code;
}
