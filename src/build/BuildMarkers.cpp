#include "build/BuildMarkers.h"

namespace qf {
namespace {

std::wstring FourNumbers(const FileVersion& v) {
    return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." + std::to_wstring(v.build) + L"." +
           std::to_wstring(v.revision);
}

std::wstring ThreeNumbers(int major, int minor, int build) {
    return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build);
}

}  // namespace

std::wstring MarkerFileName(std::wstring name) {
    for (wchar_t& c : name) {
        if (c < 32 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) c = L'_';
    }
    return name;
}

std::wstring ImageMarkerName(bool winPE, bool image64, const FileVersion& imageVersion) {
    return std::wstring(winPE ? L"WINPE" : L"WINRE") + (image64 ? L"x64" : L"x86") + L"_" + FourNumbers(imageVersion);
}

std::wstring ProgramMarkerName(const wchar_t* prefix, const FileVersion& version, bool professional) {
    const std::wstring display = version.productVersion.empty() ? FourNumbers(version) : version.productVersion;
    std::wstring name = std::wstring(prefix) + L"_" + FourNumbers(version) + L"[" + display + L"]";
    if (professional) name += L"_PRO";
    return MarkerFileName(name);
}

std::wstring BuildIdMarkerName(bool guidIsZero, const std::wstring& buildIdText) {
    return MarkerFileName(guidIsZero ? std::wstring(L"BUILD-ID_CUSTOM") : L"BUILD-ID_" + buildIdText);
}

BuildTextPieces ComposeBuildText(const BuildTextFacts& f) {
    BuildTextPieces pieces;
    std::wstring& head = pieces.head;
    head = L"Created using QFWinPE/RE Builder version " + f.programVersion + L".\nBuild source: ";
    if (f.winPE) {
        head += f.buildSourceText + L" [" + ThreeNumbers(f.imageMajor, f.imageMinor, f.imageBuild) + L"," +
                (f.amd64 ? L"AMD64" : L"x86") + L"]\n";
    } else {
        head += f.hostWindowsName + L" [" + f.hostVersionText + (f.host64 ? L",x64" : L",x86");
        head += f.useSelectedWim ? L"] User Selected WinRE WIM [" : L"] WinRE [";
        const bool sameAsHost =
            f.imageMajor == f.hostMajor && f.imageMinor == f.hostMinor && f.imageBuild == f.hostBuild;
        if (!sameAsHost) head += ThreeNumbers(f.imageMajor, f.imageMinor, f.imageBuild) + L",";
        head += f.image64 ? L"AMD64]\n" : L"x86]\n";
        if (f.buildType == 4) head += L"Build Type: CVW BootWIM\n";
        if (f.buildType == 5) head += L"Build Type: CVW WinRE\n";
    }
    pieces.buildId = L"Build ID: " + f.buildIdText + L"\n";
    const std::pair<const wchar_t*, const std::wstring*> programs[] = {
        {L"\nCorvane ", &f.corvane}, {L"\nOstrane ", &f.ostrane}, {L"\nBrindle ", &f.brindle},
        {L"\nCoppice ", &f.coppice}, {L"\nVarnum ", &f.varnum},   {L"\nQFLauncher ", &f.qfLauncher},
    };
    for (const auto& [label, text] : programs) {
        if (text->empty()) continue;
        pieces.programs += label + *text;
        if (text == &f.varnum && f.varnumProfessional) pieces.programs += L" (Professional version)";
    }
    return pieces;
}

BuildTextPlace ChooseBuildTextPlace(int buildType, bool winPE, const std::wstring& programFolder,
                                    const std::wstring& cvwBootWimFolderName, const std::wstring& mountFolder) {
    const std::wstring name = winPE ? L"QFWinPE.txt" : L"QFWinRE.txt";
    const std::wstring inImage = mountFolder + L"\\Windows\\System32\\" + name;
    switch (buildType) {
    case 4: return {programFolder + L"\\" + cvwBootWimFolderName + L"\\QFWinRE.txt", inImage};
    case 2:
    case 3: return {programFolder + L"\\ISO\\QFData\\" + name, inImage};
    default: return {inImage, L""};
    }
}

}  // namespace qf
