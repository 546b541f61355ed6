// The version markers a build leaves in the image's
// Windows\System32\QUILLFENBUILDVERS (files whose names carry the
// information; each holds "0") and the build text file that says what was
// built from what. Plain logic: names, pieces and places.
#pragma once
#include <string>

#include "discovery/FileVersion.h"

namespace qf {

inline constexpr wchar_t kMarkerFolder[] = L"\\Windows\\System32\\QUILLFENBUILDVERS";
inline constexpr wchar_t kCvwBootWimMarker[] = L"CVW_BOOTWIM";

// A name with \ / : * ? " < > | replaced by "_", so that no version text
// turns a marker into a path.
std::wstring MarkerFileName(std::wstring name);

// "WINPE" or "WINRE", then "x64" or "x86", "_" and the image version.
std::wstring ImageMarkerName(bool winPE, bool image64, const FileVersion& imageVersion);
// prefix + "_%d.%d.%d.%d[display text]", the display text being the
// product version text or the four numbers; with professional "_PRO".
std::wstring ProgramMarkerName(const wchar_t* prefix, const FileVersion& version, bool professional = false);
// "BUILD-ID_" + the build ID text, or "BUILD-ID_CUSTOM" for a BuildID from the settings.
std::wstring BuildIdMarkerName(bool guidIsZero, const std::wstring& buildIdText);

// What the build text file says.
struct BuildTextFacts {
    bool winPE = false;
    std::wstring programVersion;  // "1.32"
    // QFWinRE: the host.
    std::wstring hostWindowsName;
    std::wstring hostVersionText;  // without the update revision
    bool host64 = false;
    int hostMajor = 0, hostMinor = 0, hostBuild = 0;
    bool useSelectedWim = false;
    int buildType = 2;
    // QFWinPE: the source.
    std::wstring buildSourceText;
    bool amd64 = false;  // the build architecture
    // The image.
    int imageMajor = 0, imageMinor = 0, imageBuild = 0;
    bool image64 = false;
    std::wstring buildIdText;
    // Product version texts; empty ones are left out.
    std::wstring corvane, ostrane, brindle, coppice, varnum, qfLauncher;
    bool varnumProfessional = false;
};

// The three pieces in file order: the first is written, the others appended.
struct BuildTextPieces {
    std::wstring head;
    std::wstring buildId;
    std::wstring programs;
};
BuildTextPieces ComposeBuildText(const BuildTextFacts& facts);

// Where the build text file goes: written to one path, then (when copyTo is
// not empty) copied into the image.
struct BuildTextPlace {
    std::wstring writeTo;
    std::wstring copyTo;
};
BuildTextPlace ChooseBuildTextPlace(int buildType, bool winPE, const std::wstring& programFolder,
                                    const std::wstring& cvwBootWimFolderName, const std::wstring& mountFolder);

}  // namespace qf
