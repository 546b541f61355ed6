// The program stages of the configure stage (QFLauncher, Corvane, Ostrane,
// Brindle, Coppice, Varnum), the version markers and the build text file.
// Missing source files leave their targets out; nothing here fails a build.
#include <windows.h>

#include "build/BuildMarkers.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/ImageRegistry.h"
#include "build/InjectionRules.h"
#include "build/ProgramStagesPause.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/FileTree.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "core/TextWriter.h"
#include "res/TextIds.h"

namespace qf {
namespace {

void (*g_stagePause)(DWORD) = [](DWORD ms) { ::Sleep(ms); };

// Copies over an existing target, read-only or hidden ones included.
void CopyOverAnyAttributes(const std::wstring& source, const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::CopyFileW(source.c_str(), target.c_str(), FALSE);
}

void DeleteThenCopy(const std::wstring& source, const std::wstring& target) {
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
    ::CopyFileW(source.c_str(), target.c_str(), FALSE);
}

std::wstring ProgramFiles(const BuildRun& run) { return run.mountFolder + L"\\Program Files"; }

HiveNames ConfigHives(const BuildConfig& config) {
    return {config.systemHiveKey, config.softwareHiveKey, config.defaultHiveKey};
}

void WriteMarker(const BuildRun& run, const std::wstring& name) {
    WriteBuildText(run.mountFolder + kMarkerFolder + L"\\" + MarkerFileName(name), L"0");
}

// Reads the version with its text, logs "Adding X [version]", shows the
// title and posts the progress.
void Announce(BuildRun& run, const std::wstring& file, FileVersion& version, UINT title, int32_t position,
              int32_t overall) {
    ReadFileVersion(file, version, true);
    const std::wstring text = Text(title);
    BuildLog::LogLine(FormatText(Text(IDS_INJ_FMT_ADDING).c_str(), text.c_str(), FileVersionText(version).c_str()));
    run.Show(text);
    run.Progress(position, overall);
}

// The copies of earlier builds in the folders of the other subpath kind.
void RemoveStaleCopies(const BuildRun& run, SubpathProgram program) {
    const std::wstring standard = StandardSubpath(program).Join();
    const std::wstring bundle = BundleSubpath(program).Join();
    const std::wstring programFiles = ProgramFiles(run);
    const std::wstring programFilesX86 = run.mountFolder + L"\\Program Files (x86)";
    const bool bundleCurrent = run.subpaths.corvane == &BundleSubpath(kSubpathCorvane);
    if (bundleCurrent) {
        DeleteTree(programFiles + L"\\" + standard);
        DeleteTree(programFilesX86 + L"\\" + standard);
        DeleteTree(programFilesX86 + L"\\" + bundle);
    } else {
        DeleteTree(programFiles + L"\\" + bundle);
        DeleteTree(programFilesX86 + L"\\" + bundle);
    }
}

const InstallSubpath& Current(const BuildRun& run, SubpathProgram program) {
    const InstallSubpath* subpath = program == kSubpathCorvane   ? run.subpaths.corvane
                                    : program == kSubpathOstrane ? run.subpaths.ostrane
                                                                 : run.subpaths.varnum;
    return subpath ? *subpath : StandardSubpath(program);
}

void WriteCommandFile(const BuildRun& run, const wchar_t* file, const std::wstring& startLine) {
    const std::wstring path = run.MountedSystem32() + L"\\" + file;
    if (WriteBuildText(path, L"@echo off\n")) WriteBuildText(path, startLine, true);
}

std::wstring StartLine(const wchar_t* title, const std::wstring& relative) {
    return std::wstring(L"start \"") + title + L"\" \"%SystemDrive%\\Program Files\\" + relative + L"\"\n";
}

bool Included(const BuildRun& run, const wchar_t* commandFile) {
    return ProgramIncluded(run.config.buildType, FileExists(run.MountedSystem32() + L"\\" + commandFile), run.spaceOk);
}

}  // namespace

void SetStagePauseForTests(void (*pause)(DWORD)) { g_stagePause = pause; }

void WriteBuildMarker(BuildRun& run) {
    const std::wstring folder = run.mountFolder + kMarkerFolder;
    DeleteTree(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    WriteMarker(run, ImageMarkerName(run.WinPE(), run.image64, run.imageVersion));
}

void AddQFLauncher(BuildRun& run) {
    const BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring source = config.programFolder + L"\\qflauncher" + sfx + L".exe";
    Announce(run, source, run.qfLauncherVersion, IDS_INJ_ADDING_QFLAUNCHER, 40, 44);
    const std::wstring system32 = run.MountedSystem32();
    CopyOverAnyAttributes(source, system32 + L"\\QFLauncher.exe");
    CopyOverAnyAttributes(config.configFolder + L"\\qflauncher.ini", system32 + L"\\QFLauncher.ini");
    DeleteThenCopy(config.programFolder + L"\\qflauncher" + sfx + L"_lang.dll", system32 + L"\\QFLauncher_lang.dll");
    AdjustQFLauncherFiles(run);
    WriteMarker(run, ProgramMarkerName(L"QFLAUNCHER", run.qfLauncherVersion));
    g_stagePause(500);
}

void AddCorvane(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring& src = config.corvaneFolder;
    Announce(run, src + L"\\corvanew" + sfx + L".exe", config.corvaneVersion, IDS_INJ_ADDING_CORVANE, 50, 45);
    RemoveStaleCopies(run, kSubpathCorvane);

    const InstallSubpath& subpath = Current(run, kSubpathCorvane);
    const std::wstring sub = subpath.Join();
    subpath.CreateBelow(ProgramFiles(run));
    const std::wstring dest = ProgramFiles(run) + L"\\" + sub;

    CopyOverAnyAttributes(src + L"\\corvanew" + sfx + L".exe", dest + L"\\corvanew.exe");
    if (run.image64) CopyOverAnyAttributes(src + L"\\corvanew64.exe", dest + L"\\corvanew64.exe");

    const int type = config.buildType;
    const std::wstring settings = src + L"\\cvw.ini";
    if (type >= 1 && type <= 4) {
        ::DeleteFileW((dest + L"\\cvw_CVWWinRE.ini").c_str());
        CopyOverAnyAttributes(settings, dest + L"\\cvw.ini");
    } else {
        CopyOverAnyAttributes(settings, dest + L"\\cvw_CVWWinRE.ini");
        if (!FileExists(dest + L"\\cvw.ini")) CopyOverAnyAttributes(settings, dest + L"\\cvw.ini");
    }
    if (type >= 0 && type <= 3) {
        for (const std::wstring& own : {config.programFolder + L"\\cvw.ini", config.configFolder + L"\\cvw.ini"})
            if (FileExists(own)) CopyOverAnyAttributes(own, dest + L"\\cvw.ini");
    }

    const std::wstring language = src + L"\\cvwlang" + sfx + L".dll";
    DeleteThenCopy(language, dest + L"\\cvwlang" + sfx + L".dll");
    if (run.image64) DeleteThenCopy(language, dest + L"\\cvwlang.dll");

    const uint64_t freeMiB = config.winreFreeSpaceMiB;
    const bool languageInImage = FileExists(dest + L"\\cvwlang" + sfx + L".dll");
    const bool lowSpace = LowSpace(freeMiB, run.cvw.minFreeSpace, languageInImage);
    run.spaceOk = !lowSpace;
    const bool cvwWinRE = type == kBuildCvwWinRE;

    if (!(cvwWinRE && !FileExists(dest + L"\\slabinfo.exe") && lowSpace))
        CopyOverAnyAttributes(src + L"\\slabinfo" + sfx + L".exe", dest + L"\\slabinfo.exe");
    CopyOverAnyAttributes(src + L"\\qfoflhelper" + sfx + L".sys", dest + L"\\qfoflhelper" + sfx + L".sys");
    if (!(cvwWinRE && !FileExists(dest + L"\\discboot.f35") && lowSpace)) {
        CopyOverAnyAttributes(src + L"\\discboot.f35", dest + L"\\discboot.f35");
        CopyOverAnyAttributes(src + L"\\discboot.cvd", dest + L"\\discboot.cvd");
    }
    if (FileExists(src + L"\\discboot.cvl")) {
        if (SkipCvlDiscboot(type, FileExists(dest + L"\\discboot.cvl"), freeMiB, FolderSize(src + L"\\discboot"),
                            run.cvw.minFreeSpace, CvwBuildOptions{}.minFreeSpace, languageInImage)) {
            BuildLog::LogLine(Text(IDS_INJ_SKIPPING_CVL), 1, true);
        } else {
            CopyOverAnyAttributes(src + L"\\discboot.cvl", dest + L"\\discboot.cvl");
            CopyTree(src + L"\\discboot", dest + L"\\discboot");
        }
    }

    ApplyRegSteps(CorvaneRegistrationSteps(sub), ConfigHives(config));
    WriteCommandFile(run, L"corvanew.cmd", StartLine(L"CVW", sub + L"\\corvanew.exe"));
    WriteMarker(run, ProgramMarkerName(L"CORVANEW", config.corvaneVersion));
    g_stagePause(500);
}

void AddOstrane(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring& src = config.ostraneFolder;
    RemoveStaleCopies(run, kSubpathOstrane);
    config.ostraneVersion = FileVersion{};
    const std::wstring program = src + L"\\ostrane" + sfx + L".exe";
    if (FileExists(program) && Included(run, L"ostrane.cmd")) {
        Announce(run, program, config.ostraneVersion, IDS_INJ_ADDING_OSTRANE, 60, 46);
        const InstallSubpath& subpath = Current(run, kSubpathOstrane);
        const std::wstring sub = subpath.Join();
        subpath.CreateBelow(ProgramFiles(run));
        const std::wstring dest = ProgramFiles(run) + L"\\" + sub;
        CopyOverAnyAttributes(program, dest + L"\\ostrane.exe");
        DeleteThenCopy(src + L"\\ostrane" + sfx + L"_lang.dll", dest + L"\\ostrane_lang.dll");
        if (run.image64) {
            CopyOverAnyAttributes(src + L"\\ostrane64.exe", dest + L"\\ostrane64.exe");
            DeleteThenCopy(src + L"\\ostrane64_lang.dll", dest + L"\\ostrane64_lang.dll");
        }
        ApplyRegSteps(OstraneRegistrationSteps(sub), ConfigHives(config));
        WriteCommandFile(run, L"ostrane.cmd", StartLine(L"Ostrane", sub + L"\\ostrane.exe"));
        g_stagePause(500);
    }
    WriteMarker(run, ProgramMarkerName(L"OSTRANE", config.ostraneVersion));
}

void AddBrindle(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring& src = config.ostraneFolder;
    config.brindleVersion = FileVersion{};
    const std::wstring program = src + L"\\brindle" + sfx + L".exe";
    if (FileExists(program) && Included(run, L"brindle.cmd")) {
        Announce(run, program, config.brindleVersion, IDS_INJ_ADDING_BRINDLE, 70, 47);
        const InstallSubpath& subpath = Current(run, kSubpathOstrane);
        const std::wstring sub = subpath.Join();
        subpath.CreateBelow(ProgramFiles(run));
        const std::wstring dest = ProgramFiles(run) + L"\\" + sub;

        const std::wstring w10 = src + L"\\" + BrindleDriverFile(run.image64, true);
        const bool useW10 = run.imageVersion.major >= 10 && FileExists(w10);
        CopyOverAnyAttributes(src + L"\\" + BrindleDriverFile(run.image64, useW10),
                              run.MountedSystem32() + L"\\Drivers\\brindle.sys");

        CopyOverAnyAttributes(program, dest + L"\\brindle.exe");
        DeleteThenCopy(src + L"\\brindle" + sfx + L"_lang.dll", dest + L"\\brindle_lang.dll");
        if (run.image64) {
            CopyOverAnyAttributes(src + L"\\brindle64.exe", dest + L"\\brindle64.exe");
            DeleteThenCopy(src + L"\\brindle64_lang.dll", dest + L"\\brindle64_lang.dll");
        }
        ApplyRegSteps(BrindleRegistrationSteps(sub), ConfigHives(config));
        WriteCommandFile(run, L"brindle.cmd", StartLine(L"Brindle", sub + L"\\brindle.exe"));
        g_stagePause(500);
    }
    WriteMarker(run, ProgramMarkerName(L"BRINDLE", config.brindleVersion));
}

void AddCoppice(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring src = config.ostraneFolder + L"\\coppice";
    config.coppiceVersion = FileVersion{};
    const std::wstring program = src + L"\\coppice" + sfx + L".exe";
    const std::wstring setup = src + (run.image64 ? L"\\setupx64.exe" : L"\\setup.exe");
    if (FileExists(program) && FileExists(setup) && Included(run, L"coppice.cmd")) {
        Announce(run, program, config.coppiceVersion, IDS_INJ_ADDING_COPPICE, 75, 47);
        const InstallSubpath& subpath = Current(run, kSubpathOstrane);
        const std::wstring sub = subpath.Join();
        subpath.CreateBelow(ProgramFiles(run));
        const std::wstring dest = ProgramFiles(run) + L"\\" + sub + L"\\coppice";
        ::CreateDirectoryW(dest.c_str(), nullptr);

        CopyOverAnyAttributes(program, dest + L"\\coppice.exe");
        DeleteThenCopy(src + L"\\coppice" + sfx + L"_lang.dll", dest + L"\\coppice_lang.dll");
        CopyOverAnyAttributes(setup, dest + L"\\setup.exe");

        const std::wstring tag = CoppiceDriverTag(run.imageVersion.major);
        for (const wchar_t* extension : {L".cat", L".inf"})
            CopyOverAnyAttributes(src + L"\\coppice_" + tag + extension, dest + L"\\coppice_" + tag + extension);
        const std::wstring arch = run.image64 ? L"\\x64" : L"\\x86";
        ::CreateDirectoryW((dest + arch).c_str(), nullptr);
        CopyOverAnyAttributes(src + arch + L"\\coppice_" + tag + L".sys", dest + arch + L"\\coppice_" + tag + L".sys");

        WriteCommandFile(run, L"coppice.cmd", StartLine(L"Coppice", sub + L"\\coppice\\coppice.exe"));
        g_stagePause(500);
    }
    WriteMarker(run, ProgramMarkerName(L"COPPICE", config.coppiceVersion));
}

void AddVarnum(BuildRun& run) {
    BuildConfig& config = run.config;
    const std::wstring& sfx = run.imageSuffix;
    const std::wstring& src = config.varnumFolder;
    RemoveStaleCopies(run, kSubpathVarnum);
    config.varnumVersion = FileVersion{};
    const std::wstring program = src + L"\\win\\varnumw" + sfx + L".exe";
    if (FileExists(program) && Included(run, L"varnumw.cmd")) {
        Announce(run, program, config.varnumVersion, IDS_INJ_ADDING_VARNUM, 80, 48);
        const InstallSubpath& subpath = Current(run, kSubpathVarnum);
        const std::wstring sub = subpath.Join();
        subpath.CreateBelow(ProgramFiles(run));
        const std::wstring dest = ProgramFiles(run) + L"\\" + sub;
        ::CreateDirectoryW((dest + L"\\scripts").c_str(), nullptr);
        ::CreateDirectoryW((dest + L"\\scripts\\public").c_str(), nullptr);
        CopyTree(src + L"\\win", dest + L"\\win");
        CopyTree(src + L"\\scripts", dest + L"\\scripts");
        CopyOverAnyAttributes(dest + L"\\win\\ignis" + sfx + L".exe", run.MountedSystem32() + L"\\ignis.exe");
        WriteCommandFile(run, L"varnumw.cmd",
                         StartLine(L"Varnum", sub + (run.image64 ? L"\\win\\varnumw64.exe" : L"\\win\\varnumw.exe")));
        g_stagePause(500);
    }
    if (config.buildType == kBuildBootFile && !FileExists(run.MountedSystem32() + L"\\ignis.exe"))
        CopyOverAnyAttributes(src + L"\\win\\ignis" + sfx + L".exe", run.MountedSystem32() + L"\\ignis.exe");
    WriteMarker(run, ProgramMarkerName(L"VARNUM", config.varnumVersion, config.varnumFound));
}

void WriteBuildTextAndMarkers(BuildRun& run) {
    const BuildConfig& config = run.config;
    const HostInfo& host = Host();
    BuildTextFacts facts;
    facts.winPE = run.WinPE();
    facts.programVersion = Text(IDS_PROGRAM_VERSION);
    facts.hostWindowsName = host.productName;
    facts.hostVersionText = VersionText(host, false);
    facts.host64 = host.Is64BitWindows();
    facts.hostMajor = host.major;
    facts.hostMinor = host.minor;
    facts.hostBuild = host.build;
    facts.useSelectedWim = config.useSelectedWim;
    facts.buildType = config.buildType;
    facts.buildSourceText = config.buildSourceText;
    facts.amd64 = config.architecture == kArchAmd64;
    facts.imageMajor = run.imageVersion.major;
    facts.imageMinor = run.imageVersion.minor;
    facts.imageBuild = run.imageVersion.build;
    facts.image64 = run.image64;
    facts.buildIdText = config.buildIdText;
    facts.corvane = config.corvaneVersion.productVersion;
    facts.ostrane = config.ostraneVersion.productVersion;
    facts.brindle = config.brindleVersion.productVersion;
    facts.coppice = config.coppiceVersion.productVersion;
    facts.varnum = config.varnumVersion.productVersion;
    facts.qfLauncher = run.qfLauncherVersion.productVersion;
    facts.varnumProfessional = config.varnumFound;
    const BuildTextPieces pieces = ComposeBuildText(facts);

    const BuildTextPlace place = ChooseBuildTextPlace(config.buildType, run.WinPE(), config.programFolder,
                                                      config.cvwBootWimFolderName, run.mountFolder);
    if (WriteBuildText(place.writeTo, pieces.head)) {
        WriteBuildText(place.writeTo, pieces.buildId, true);
        WriteBuildText(place.writeTo, pieces.programs, true);
    }
    if (!place.copyTo.empty() && config.buildType >= 1 && config.buildType <= 4)
        CopyOverAnyAttributes(place.writeTo, place.copyTo);

    WriteMarker(run, BuildIdMarkerName(BuildGuidIsZero(config), config.buildIdText));
    if (config.buildType == kBuildCvwBootWim) WriteMarker(run, kCvwBootWimMarker);
    FileVersion builder;
    ReadFileVersion(config.programFolder + L"\\QFWinPE.exe", builder, true);
    WriteMarker(run, ProgramMarkerName(L"BUILDER", builder));
}

}  // namespace qf
