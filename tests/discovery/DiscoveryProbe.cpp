// A host tool for the integration tests: runs the discovery of the maker's
// programs or of the deployment kit inside a simulated host and writes what
// it found as "name=value" lines (UTF-8) to the file given first.
//   discovery_probe.exe OUT programs
//   discovery_probe.exe OUT kit [FOLDER] [--no-search] [--dismx64] [--unattended x86|amd64]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/HostInfo.h"
#include "core/TextString.h"
#include "discovery/DeploymentKit.h"
#include "discovery/InstallRecord.h"
#include "discovery/KitReport.h"
#include "discovery/SiblingPrograms.h"

using namespace qf;

namespace {

std::vector<std::wstring> out;

void Put(const std::wstring& name, const std::wstring& value) { out.push_back(name + L"=" + value); }
void Put(const std::wstring& name, int value) { Put(name, std::to_wstring(value)); }

void PutVersion(const std::wstring& name, const std::wstring& path) {
    FileVersion v;
    ReadFileVersion(path, v, true);
    Put(name, std::to_wstring(v.status) + L"|" + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." +
                  std::to_wstring(v.build) + L"." + std::to_wstring(v.revision) + L"|" + FileVersionText(v));
}

void Programs() {
    LocateCorvane();
    LocateOstrane();
    LocateVarnum();
    const LocatedFolders& f = Located();
    Put(L"corvane", f.corvane);
    Put(L"corvane.valid", CorvaneFolderValid(f.corvane));
    Put(L"ostrane", f.ostrane);
    Put(L"ostrane.valid", OstraneFolderValid(f.ostrane));
    Put(L"varnum", f.varnum);
    Put(L"varnum.valid", VarnumFolderValid(f.varnum));
    for (const wchar_t* file : {L"corvanew.exe", L"corvanew64.exe", L"cvwlang.dll", L"cvwlang64.dll", L"slabinfo.exe"})
        PutVersion(file, f.corvane + L"\\" + file);
    for (const wchar_t* file : {L"ostrane.exe", L"ostrane64.exe", L"brindle.exe", L"brindle64.exe",
                                L"coppice\\coppice.exe", L"coppice\\setupx64.exe"})
        PutVersion(file, f.ostrane + L"\\" + file);
    for (const wchar_t* file : {L"win\\varnumw.exe", L"win\\varnumw64.exe", L"win\\ignis.exe", L"win\\ignis64.exe"})
        PutVersion(file, f.varnum + L"\\" + file);
}

void Kit(const std::vector<std::wstring>& args) {
    std::wstring folder;
    bool noSearch = false, dismx64 = false, unattended = false, amd64 = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--no-search") noSearch = true;
        else if (args[i] == L"--dismx64") dismx64 = true;
        else if (args[i] == L"--unattended" && i + 1 < args.size()) {
            unattended = true;
            amd64 = args[++i] == L"amd64";
        } else folder = args[i];
    }
    DeploymentKit kit;
    kit.kitFolder = folder;
    bool found = DiscoverKit(kit, folder, noSearch, dismx64);
    Put(L"found", found);
    Put(L"kind", kit.kind);
    Put(L"addOnRequired", kit.addOnRequired);
    Put(L"adkDism", kit.adkDismPresent);
    Put(L"addOn", kit.winPEAddOnPresent);
    Put(L"x86", kit.x86WinPEPresent);
    Put(L"amd64", kit.amd64WinPEPresent);
    Put(L"version", FileVersionText(kit.kitVersion));
    Put(L"name", kit.kitName);
    Put(L"dismFolder", kit.dismFolder);
    Put(L"kitFolder", kit.kitFolder);
    KitCheckReport report = ReportKit(kit, found);
    for (const std::wstring& line : report.logLines) Put(L"log", line);
    Put(L"error", report.errorText);
    Put(L"exit", report.exitCode);
    if (found) {
        KitCheckReport pe = CheckWinPEFiles(kit, unattended, amd64);
        Put(L"winpe.error", pe.errorText);
        Put(L"winpe.exit", pe.exitCode);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    ProbeHost();
    SetUpInstallRecords();
    std::wstring mode = argv[2];
    std::vector<std::wstring> rest(argv + 3, argv + argc);
    if (mode == L"programs") Programs();
    else if (mode == L"kit") Kit(rest);
    else return 2;
    std::wstring text;
    for (const std::wstring& line : out) text += line + L"\n";
    FILE* f = _wfopen(argv[1], L"wb");
    if (!f) return 3;
    TextString t(text.c_str());
    std::fputs(t.Utf8(), f);
    std::fclose(f);
    return 0;
}
