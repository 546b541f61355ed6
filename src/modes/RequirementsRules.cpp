#include "modes/RequirementsRules.h"

#include "tools/WimVersion.h"

namespace qf {
namespace {

std::wstring Dotted(int a, int b, int c) {
    return std::to_wstring(a) + L"." + std::to_wstring(b) + L"." + std::to_wstring(c);
}

bool HasMarker(const ImageProgramEntry& entry) {
    return entry.p1 != 0 || entry.p2 != 0 || entry.p3 != 0 || entry.p4 != 0;
}

// "Name=1.2.3.4;" with "=" when the program's file is in the image, "-" when
// only its marker is.
std::wstring ProgramPart(const wchar_t* name, const ImageProgramEntry& entry) {
    return name + std::wstring(entry.present ? L"=" : L"-") + Dotted(entry.p1, entry.p2, entry.p3) + L"." +
           std::to_wstring(entry.p4) + L";";
}

}  // namespace

FileVersion MinimumCorvaneVersion() { return VersionOf(3, 0, 50, -1); }
FileVersion MinimumQFLauncherVersion() { return VersionOf(1, 27, -1, -1); }
FileVersion MinimumVarnumVersion() { return VersionOf(1, 47, -1, -1); }
FileVersion MinimumIgnisVersion() { return VersionOf(2, 0, 5, -1); }

bool MeetsMinimum(const FileVersion& version, const FileVersion& minimum) {
    return version.status == kVersionRead && CompareVersions(minimum, version) >= 0;
}

bool BackupNeeded(bool winreLocated, bool backupExists, const WimInfo& installed, const WimInfo& backup) {
    if (!winreLocated) return false;
    return !backupExists || installed.major == 0 || CompareWimVersions(installed, backup) > 0;
}

std::wstring VersionedBackupPath(const std::wstring& programFolder, const WimInfo& backup) {
    const wchar_t* prefix = backup.architecture == kWimArchX64 ? L"x64_"
                            : backup.architecture == kWimArchX86 ? L"x86_"
                                                                 : L"";
    return programFolder + L"\\WinRE_Backup\\winre_" + prefix + Dotted(backup.major, backup.minor, backup.build) +
           L"-" + std::to_wstring(backup.servicePackBuild) + L"." + std::to_wstring(backup.servicePackLevel) + L".wim";
}

std::wstring BuildStatusLine(const ImagePrograms& programs) {
    const ImageProgramEntry* build = nullptr;
    const wchar_t* project = nullptr;
    const ImageProgramEntry& winre = programs[kImageQFWinREBuild];
    const ImageProgramEntry& winpe = programs[kImageQFWinPEBuild];
    if (winre.present || HasMarker(winre)) {
        build = &winre;
        project = L"QFWinRE";
    } else if (winpe.present || HasMarker(winpe)) {
        build = &winpe;
        project = L"QFWinPE";
    } else {
        return {};
    }
    std::wstring line = L"[";
    line += project;
    if (!build->present) line += L"(?)";
    line += build->is64Bit ? L"x64] " : L"] ";
    line += ProgramPart(L"CVW", programs[kImageCorvane]);
    line += ProgramPart(L"Ostrane", programs[kImageOstrane]);
    line += ProgramPart(L"Brindle", programs[kImageBrindle]);
    line += ProgramPart(L"Varnum", programs[kImageVarnum]);
    line += ProgramPart(L"QFLauncher", programs[kImageQFLauncher]);
    return line;
}

WinRECompatibility CheckWinRECompatibility(const WimInfo& backup, int windowsMajor, int windowsMinor,
                                           bool windows64) {
    WinRECompatibility result;
    result.versionDiffers = backup.major != windowsMajor || backup.minor != windowsMinor;
    if (backup.architecture != kWimArchNeither)
        result.architectureDiffers = backup.architecture != (windows64 ? kWimArchX64 : kWimArchX86);
    return result;
}

DismVerdict CheckDismVersion(const FileVersion& dism, bool windows7OrLater) {
    if (dism.status != kVersionRead) return DismVerdict::Unreadable;
    if (!windows7OrLater && !(dism.major == 6 && dism.minor == 1)) return DismVerdict::Unsupported;
    return DismVerdict::Usable;
}

}  // namespace qf
