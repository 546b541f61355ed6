// Which of the maker's programs a built image holds, read in one pass from
// dism.exe's file listing of the image and from the version marker files
// that every build leaves in Windows\System32\QUILLFENBUILDVERS.
#pragma once
#include <string>
#include <string_view>

namespace qf {

enum ImageProgram : int {
    kImageCorvane = 0,
    kImageOstrane,
    kImageBrindle,
    kImageCoppice,
    kImageVarnum,
    kImageQFLauncher,
    kImageQFWinPEBuild,
    kImageQFWinREBuild,
    kImageBuilder,  // the QFWinPE/RE Builder that made the image
    kImageProgramCount
};

struct ImageProgramEntry {
    bool present = false;  // the program's file is in the listing
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;  // the marker's numbers; p1 0 = no marker read
    std::wstring versionText;            // as shown to the user
    bool is64Bit = false;                // build entries only
};

// A build entry counts when the build's file is in the image or its marker was read.
inline bool BuildEntryUsed(const ImageProgramEntry& entry) { return entry.present || entry.p1 != 0; }

struct ImagePrograms {
    ImageProgramEntry entries[kImageProgramCount];
    bool isRecoveryEnvironment = false;  // sources\recovery\recenv.exe is in the image
    bool dismTooOld = false;             // dism.exe older than 6.2: no listing was made
    bool cvwBootWim = false;             // built as a CVW BootWIM build

    ImageProgramEntry& operator[](ImageProgram p) { return entries[p]; }
    const ImageProgramEntry& operator[](ImageProgram p) const { return entries[p]; }
    void Clear() { *this = ImagePrograms{}; }
};

// One listing line (as dism.exe printed it, any case). Nothing is kept of
// the line; a key already satisfied is not tested again.
void ScanListingLine(std::wstring_view line, ImagePrograms& programs);
// After the last line: version texts that no marker gave, from the numbers.
void FinishImagePrograms(ImagePrograms& programs);

// The numbers and the bracketed text of one upper-cased marker path.
void ParseMarker(std::wstring_view upperLine, ImageProgramEntry& entry);

}  // namespace qf
