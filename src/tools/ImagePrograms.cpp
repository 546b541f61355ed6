#include "tools/ImagePrograms.h"

#include <algorithm>

#include "tools/WimInfo.h"

namespace qf {
namespace {

// The program tests at most this much of one listing line.
constexpr size_t kListingLineLimit = 4999;

constexpr std::wstring_view kProgramFolderPrefix = L"\\PROGRAM FILES\\QUILLFEN ";
constexpr std::wstring_view kSystemFolderPrefix = L"\\WINDOWS\\SYSTEM32\\";
constexpr std::wstring_view kMarkerFolderPrefix = L"\\WINDOWS\\SYSTEM32\\QUILLFENBUILDVERS\\";
constexpr std::wstring_view kRecoveryStart = L"\\SOURCES\\RECOVERY\\RECENV.EXE";

struct FileKey {
    ImageProgram program;
    std::wstring_view key;
};
constexpr FileKey kProgramFileKeys[] = {
    {kImageCorvane, L"\\CORVANEW.EXE"}, {kImageOstrane, L"\\OSTRANE.EXE"}, {kImageBrindle, L"\\BRINDLE.EXE"},
    {kImageCoppice, L"\\COPPICE.EXE"},  {kImageVarnum, L"\\VARNUMW.EXE"},
};
constexpr FileKey kSystemFileKeys[] = {
    {kImageQFLauncher, L"\\WINDOWS\\SYSTEM32\\QFLAUNCHER.EXE"},
    {kImageQFWinREBuild, L"\\WINDOWS\\SYSTEM32\\QFWINRE.TXT"},
    {kImageQFWinPEBuild, L"\\WINDOWS\\SYSTEM32\\QFWINPE.TXT"},
};
// Marker names, in the order they are tried on each marker line.
constexpr FileKey kMarkerKeys[] = {
    {kImageCorvane, L"CORVANEW_"},  {kImageOstrane, L"OSTRANE_"},     {kImageBrindle, L"BRINDLE_"},
    {kImageCoppice, L"COPPICE_"},   {kImageQFLauncher, L"QFLAUNCHER_"}, {kImageVarnum, L"VARNUM_"},
    {kImageQFWinREBuild, L"WINRE"}, {kImageQFWinPEBuild, L"WINPE"},   {kImageBuilder, L"BUILDER_"},
};

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// key is upper case already.
bool BeginsWith(std::wstring_view line, std::wstring_view key) {
    if (line.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (Upper(line[i]) != key[i]) return false;
    return true;
}

bool Equals(std::wstring_view line, std::wstring_view key) { return line.size() == key.size() && BeginsWith(line, key); }

std::wstring UpperCopy(std::wstring_view line) {
    std::wstring out(line);
    for (wchar_t& c : out) c = Upper(c);
    return out;
}

bool Contains(std::wstring_view text, std::wstring_view key) { return text.find(key) != std::wstring_view::npos; }

// Cuts text at its last separator and reads the number after it; a missing
// separator leaves the number at 0 and the text as it was.
int TakeNumberAfterLast(std::wstring_view& text, wchar_t separator) {
    size_t at = text.rfind(separator);
    if (at == std::wstring_view::npos) return 0;
    int value = ReadDecimal(text.substr(at + 1));
    text = text.substr(0, at);
    return value;
}

std::wstring Join(std::initializer_list<int> numbers) {
    std::wstring out;
    for (int n : numbers) {
        if (!out.empty()) out += L'.';
        out += std::to_wstring(n);
    }
    return out;
}

std::wstring WithOptional(std::wstring text, int number) {
    return number != 0 ? text + L'.' + std::to_wstring(number) : text;
}

}  // namespace

void ParseMarker(std::wstring_view line, ImageProgramEntry& entry) {
    size_t open = line.rfind(L'[');
    if (open != std::wstring_view::npos) {
        size_t close = line.rfind(L']');
        if (close != std::wstring_view::npos && close > open)
            entry.versionText = std::wstring(line.substr(open + 1, close - open - 1));
        line = line.substr(0, open);
    }
    std::wstring_view rest = line;
    entry.p4 = TakeNumberAfterLast(rest, L'.');
    entry.p3 = TakeNumberAfterLast(rest, L'.');
    entry.p2 = TakeNumberAfterLast(rest, L'.');
    size_t underscore = rest.rfind(L'_');
    entry.p1 = underscore == std::wstring_view::npos ? 0 : ReadDecimal(rest.substr(underscore + 1));
}

void ScanListingLine(std::wstring_view line, ImagePrograms& programs) {
    // Nearly every line of a listing fails this first test.
    if (line.empty() || line[0] != L'\\') return;
    if (line.size() > kListingLineLimit) line = line.substr(0, kListingLineLimit);

    if (BeginsWith(line, kProgramFolderPrefix)) {
        std::wstring upper;
        for (const FileKey& k : kProgramFileKeys) {
            ImageProgramEntry& entry = programs[k.program];
            if (entry.present) continue;
            if (upper.empty()) upper = UpperCopy(line);
            if (Contains(upper, k.key)) entry.present = true;
        }
        return;
    }
    if (BeginsWith(line, kSystemFolderPrefix)) {
        for (const FileKey& k : kSystemFileKeys) {
            ImageProgramEntry& entry = programs[k.program];
            if (!entry.present && Equals(line, k.key)) entry.present = true;
        }
        if (!BeginsWith(line, kMarkerFolderPrefix)) return;
        std::wstring upper = UpperCopy(line);
        if (Contains(upper, L"CVW_BOOTWIM")) programs.cvwBootWim = true;
        for (const FileKey& k : kMarkerKeys) {
            ImageProgramEntry& entry = programs[k.program];
            if (entry.p1 != 0 || !Contains(upper, k.key)) continue;
            ParseMarker(upper, entry);
            if ((k.program == kImageQFWinPEBuild || k.program == kImageQFWinREBuild) && Contains(upper, L"X64_"))
                entry.is64Bit = true;
        }
        return;
    }
    if (!programs.isRecoveryEnvironment && Equals(line, kRecoveryStart)) programs.isRecoveryEnvironment = true;
}

void FinishImagePrograms(ImagePrograms& programs) {
    for (int i = 0; i < kImageProgramCount; ++i) {
        ImageProgramEntry& e = programs.entries[i];
        if (!e.versionText.empty()) continue;
        switch (static_cast<ImageProgram>(i)) {
            case kImageCorvane:
            case kImageBrindle:
                if (e.p1 != 0) e.versionText = WithOptional(Join({e.p1, e.p3}), e.p4);
                break;
            case kImageOstrane:
                if (e.p2 != 0) e.versionText = WithOptional(Join({e.p2, e.p3}), e.p4);
                break;
            case kImageCoppice:
                if (e.p1 != 0) e.versionText = WithOptional(Join({e.p1, e.p2, e.p3}), e.p4);
                break;
            case kImageVarnum:
            case kImageQFLauncher:
            case kImageBuilder:
                if (e.p1 != 0) e.versionText = WithOptional(Join({e.p1, e.p2}), e.p3);
                break;
            case kImageQFWinPEBuild:
            case kImageQFWinREBuild:
                if (e.p1 != 0) e.versionText = Join({e.p1, e.p2, e.p3, e.p4});
                break;
            default:
                break;
        }
    }
}

}  // namespace qf
