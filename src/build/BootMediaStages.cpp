// The boot media stages: the ISO tree reset, the kit's media (QFWinPE), the
// booting files of image and host (QFWinRE), the layout check, the boot file
// and pressel.cfg.
#include <windows.h>

#include <string>
#include <vector>

#include "build/BootFileCopy.h"
#include "build/BuildConfig.h"
#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/MediaLayoutRules.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/FileTree.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/TextWriter.h"
#include "discovery/DeploymentKit.h"
#include "res/TextIds.h"
#include "tools/ProcessRunner.h"

namespace qf {
namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct FoundName {
    std::wstring name;
    bool folder = false;
};

// The names a wildcard pattern finds in its folder ("." and ".." left out).
std::vector<FoundName> FindNames(const std::wstring& pattern) {
    std::vector<FoundName> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        names.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

bool PatternFindsFile(const std::wstring& pattern) {
    for (const FoundName& found : FindNames(pattern))
        if (!found.folder) return true;
    return false;
}

std::wstring IsoFolder(const BuildRun& run) { return run.config.programFolder + L"\\ISO"; }

}  // namespace

void ResetIsoTree(BuildRun& run) {
    const std::wstring& prog = run.config.programFolder;
    const std::wstring iso = IsoFolder(run);
    for (const std::wstring& folder : {iso, iso + L"\\QFData", iso + L"\\sources"})
        ::CreateDirectoryW(folder.c_str(), nullptr);

    DeleteTree(iso + L"\\boot");
    DeleteTree(iso + L"\\EFI");
    for (const FoundName& found : FindNames(iso + L"\\bootmgr*.*"))
        if (!found.folder) DeleteNormal(iso + L"\\" + found.name);
    // Only the kit's language folders: a user's "my-tools" would match ??-* too.
    for (const FoundName& found : FindNames(iso + L"\\*"))
        if (found.folder && IsLanguageFolderName(found.name)) DeleteTree(iso + L"\\" + found.name);

    for (const std::wstring& file :
         {iso + L"\\sources\\boot.wim", prog + L"\\etfsboot.com", prog + L"\\efisys.bin",
          prog + L"\\efisys_noprompt.bin", iso + L"\\QFData\\QFWinRE.txt", iso + L"\\QFData\\QFWinPE.txt"})
        DeleteNormal(file);
}

void CopyKitMedia(BuildRun& run) {
    const BuildConfig& c = run.config;
    const std::wstring& prog = c.programFolder;
    const std::wstring iso = IsoFolder(run);
    const std::wstring& media = c.kitMediaFolder;
    const std::wstring arch = c.architecture == kArchAmd64 ? L"amd64" : L"x86";

    if (c.kitKind == kKitAIK) {
        CopyOver(media + L"\\bootmgr", iso + L"\\bootmgr");
        CopyOver(media + L"\\bootmgr.efi", iso + L"\\bootmgr.efi");
        for (const wchar_t* file : {L"etfsboot.com", L"efisys.bin", L"efisys_noprompt.bin"})
            CopyOver(media + L"\\boot\\" + file, prog + L"\\" + file);
        CopyTree(media + L"\\boot", iso + L"\\boot");
        // The AIK's x86 media have no EFI boot.
        if (c.architecture == kArchAmd64) CopyTree(media + L"\\EFI", iso + L"\\EFI");
    } else {
        const std::wstring kitMedia = media + L"\\..\\Media";
        for (const FoundName& found : FindNames(kitMedia + L"\\bootmgr.*"))
            if (!found.folder) CopyOver(kitMedia + L"\\" + found.name, iso + L"\\" + found.name);
        CopyTree(kitMedia + L"\\boot", iso + L"\\boot");
        CopyTree(kitMedia + L"\\EFI", iso + L"\\EFI");
        const std::wstring oscdimg = c.dismFolder + L"\\..\\..\\" + arch + L"\\Oscdimg\\";
        for (const wchar_t* file : {L"etfsboot.com", L"efisys.bin", L"efisys_noprompt.bin"})
            CopyOver(oscdimg + file, prog + L"\\" + file);
        const std::wstring& language = c.languagePack;
        if (!language.empty() && IsFolder(kitMedia + L"\\" + language)) {
            CopyTree(kitMedia + L"\\" + language, iso + L"\\" + language);
            for (const wchar_t* store : {L"\\ISO\\boot\\BCD", L"\\ISO\\EFI\\Microsoft\\Boot\\BCD"})
                RunSystemTool(L"bcdedit.exe",
                              L"/store \"" + prog + store + L"\" /set {bootmgr} locale " + language, 0);
        }
    }

    // Without the boot prompt a CD boots without "Press any key".
    if (!c.bootPrompt) {
        DeleteNormal(iso + L"\\boot\\bootfix.bin");
        CopyOver(prog + L"\\efisys_noprompt.bin", prog + L"\\efisys.bin");
    }
    DeleteNormal(prog + L"\\efisys_noprompt.bin");
}

void CopyBootFiles(BuildRun& run) {
    BuildConfig& c = run.config;
    const HostInfo& host = Host();
    const int configured = c.bootFilesSource;
    const int resolved = ResolveBootFilesSource(configured, host.major, host.minor, c.useSelectedWim,
                                                run.imageVersion.major, run.imageVersion.minor);
    c.bootFilesSource = resolved;
    const std::wstring copying = Text(IDS_MEDIA_COPYING_BOOT_FILES);
    BuildLog::LogLine(FormatText(Text(IDS_MEDIA_FMT_BOOT_FILES_MODES).c_str(), copying.c_str(), configured, resolved));
    run.Show(copying);

    BootFileSources sources;
    sources.imageWindows = run.mountFolder + L"\\Windows";
    sources.hostWindows = c.windowsFolder;
    sources.prog = c.programFolder;
    sources.mode = resolved;
    sources.architectureMatch = run.architectureMatch;
    sources.image64 = run.image64;
    sources.host64 = host.Is64BitWindows();
    CopyQFWinREBootFiles(sources);
}

void CheckMediaLayout(BuildRun& run) {
    run.LogAndShow(Text(IDS_MEDIA_CREATING_LAYOUT));
    run.Progress(95, 97);
    // The runner's output list carries the missing paths to the log.
    std::vector<std::wstring>& lines = LastProcessOutput().lines;
    lines.clear();
    const LayoutCheck check = CheckLayout(run.config.programFolder, FileExists, IsFolder, PatternFindsFile);
    lines = check.missing;
    if (!check.bootFileMissing && !check.cdFileMissing) return;
    BuildLog::LogText(check.bootFileMissing ? IDS_MEDIA_WARN_BOOT_FILES_MISSING : IDS_MEDIA_WARN_CD_FILE_MISSING);
    BuildLog::LogOutputLines();
    run.warnings = true;
}

void CreateBootFile(BuildRun& run) {
    const BuildConfig& c = run.config;
    const std::wstring& prog = c.programFolder;
    const std::wstring project = run.ProjectName();
    run.LogAndShow(FormatText(Text(IDS_MEDIA_FMT_CREATING_BOOT_FILE).c_str(), project.c_str()));
    const uint32_t megabytes = BootFileMegabytes(FolderSize(IsoFolder(run)));
    const std::wstring bootFile = prog + L"\\" + project + L".bin";
    const std::wstring commandFile = prog + L"\\Boot " + project + L" Boot File.cmd";
    auto fail = [&] {
        DeleteNormal(commandFile);
        const std::wstring text = Text(IDS_MEDIA_ERR_BOOT_FILE);
        BuildLog::LogLine(text);
        run.Fail(text, kExitBootFileMissing);
    };

    DeleteNormal(bootFile);
    // An old boot file that cannot go would be taken for the new one.
    if (FileExists(bootFile)) return fail();

    const std::wstring script = prog + L"\\tmpscript.run";
    const std::vector<std::wstring> lines = BootFileScriptLines(prog, project, megabytes);
    for (size_t i = 0; i < lines.size(); ++i) WriteBuildText(script, lines[i], i > 0);
    RunProcess(L"\"" + c.varnumFolder + L"\\win\\varnumw.exe\" \"" + script + L"\"", false, 0);
    DeleteNormal(script);

    const BootCommandFile command = BootCommandFileText(
        prog, project, c.varnumFolder, Host().Is64BitWindows(),
        FormatText(Text(IDS_MEDIA_FMT_CMD_BOOT_LINE).c_str(), (project + L".bin").c_str()),
        Text(IDS_MEDIA_CMD_MOVED_LINE));
    WriteBuildText(commandFile, command.head, false);
    WriteBuildText(commandFile, command.rest, true);

    if (!FileExists(bootFile)) return fail();
    BuildLog::LogText(IDS_MEDIA_BOOT_FILE_CREATED);
}

void WritePresselConfig(BuildRun& run) {
    const BuildConfig& c = run.config;
    const std::wstring& prog = c.programFolder;
    if (!c.efiSysBinFile.empty()) CopyOver(c.efiSysBinFile, prog + L"\\efisys.bin");
    const uint32_t multipart = MultipartMegabytes(FolderSize(IsoFolder(run)));

    SettingsFile cfg(prog + L"\\pressel.cfg", FileEncoding::Utf16Le, true);
    if (!cfg.IsOpen()) return;
    const std::wstring project = run.ProjectName();
    const wchar_t* section = L"CONFIG";
    cfg.Write(section, L"BaseNEB", run.WinPE() ? L"etfsboot.com" : L"etfsboot.com,O");
    cfg.Write(section, L"welcome",
              PresselWelcomeText(FormatText(Text(IDS_MEDIA_FMT_WELCOME).c_str(), project.c_str()),
                                 FormatText(Text(IDS_MEDIA_FMT_WELCOME_GUIDE).c_str(), project.c_str()),
                                 Text(IDS_MEDIA_WELCOME_NEXT)));
    cfg.Write(section, L"cdlabel", run.WinPE() ? L"QFWINPE" : L"QFWINRE");
    cfg.Write(section, L"prod", PresselProductText(project, c.corvaneVersion.major));
    cfg.Write(section, L"multipart", std::to_wstring(multipart));
    cfg.Close();
}

}  // namespace qf
