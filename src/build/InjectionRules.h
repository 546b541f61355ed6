// The decisions of the program stages that need no file system: the low
// space of a CVW WinRE build, which programs it takes, the CVL discboot
// skip, and the driver files by image version.
#pragma once
#include <cstdint>

namespace qf {

// The room Corvane's language library takes on the WinRE volume, MiB.
inline constexpr uint64_t kLanguageLibraryAllowanceMiB = 2;

// Low space: the WinRE volume's free MiB below the minimum, plus the
// allowance when the language library is now in the image.
inline bool LowSpace(uint64_t freeMiB, int minFreeSpaceMiB, bool languageLibraryInImage) {
    return freeMiB < static_cast<uint64_t>(minFreeSpaceMiB) + (languageLibraryInImage ? kLanguageLibraryAllowanceMiB : 0);
}

// Ostrane, Brindle, Coppice and Varnum: build type 5 takes a program only
// when the image has its command file already or there is room.
inline bool ProgramIncluded(int buildType, bool commandFileInImage, bool spaceOk) {
    return buildType != 5 || commandFileInImage || spaceOk;
}

// Build types 0 and 5 leave the CVL discboot files out when the image has
// none yet and the volume lacks room for the folder (whole MiB, rounded down)
// and the minimum (the setting for type 5, its default for type 0) with the
// language library's allowance as in LowSpace.
inline bool SkipCvlDiscboot(int buildType, bool cvlInImage, uint64_t freeMiB, uint64_t folderBytes,
                            int minFreeSpaceMiB, int defaultMinFreeSpaceMiB, bool languageLibraryInImage) {
    if (buildType != 0 && buildType != 5) return false;
    if (cvlInImage) return false;
    const uint64_t minimum = static_cast<uint64_t>(buildType == 5 ? minFreeSpaceMiB : defaultMinFreeSpaceMiB);
    return freeMiB < (folderBytes >> 20) + minimum + (languageLibraryInImage ? kLanguageLibraryAllowanceMiB : 0);
}

// Coppice's driver package tag.
inline const wchar_t* CoppiceDriverTag(int imageMajor) { return imageMajor < 10 ? L"w6" : L"w10"; }

// Brindle's driver: the Windows 10 file unless the image is older or the
// installation lacks it, then the older one.
inline const wchar_t* BrindleDriverFile(bool image64, bool windows10File) {
    if (windows10File) return image64 ? L"brindle.w10.x64.sys" : L"brindle.w10.sys";
    return image64 ? L"brindle.x64.sys" : L"brindle.xp.sys";
}

}  // namespace qf
