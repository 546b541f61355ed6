// dism.exe /Get-WimInfo output and the image listing scanner with its
// version markers.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "support/FuzzText.h"
#include "tools/ImagePrograms.h"
#include "tools/WimInfo.h"

using namespace qf;

namespace {

bool HasBlank(const std::wstring& word) { return word.find_first_of(L" \t") != std::wstring::npos; }

void CheckInfo(bool found, const WimInfo& info) {
    QF_FUZZ_CHECK(!found || info.major != 0);
    QF_FUZZ_CHECK(info.major >= 0 && info.minor >= 0 && info.build >= 0);
    QF_FUZZ_CHECK(info.servicePackBuild >= 0 && info.servicePackLevel >= 0);
    QF_FUZZ_CHECK(info.architecture == kWimArchNeither || info.architecture == kWimArchX86 ||
                  info.architecture == kWimArchX64);
    for (const std::wstring& language : info.languages) QF_FUZZ_CHECK(!language.empty() && !HasBlank(language));
    QF_FUZZ_CHECK(info.defaultLanguage.empty() ||
                  std::find(info.languages.begin(), info.languages.end(), info.defaultLanguage) !=
                      info.languages.end());
}

bool SameEntries(const ImagePrograms& a, const ImagePrograms& b) {
    for (int i = 0; i < kImageProgramCount; ++i) {
        const ImageProgramEntry &x = a.entries[i], &y = b.entries[i];
        if (x.present != y.present || x.p1 != y.p1 || x.p2 != y.p2 || x.p3 != y.p3 || x.p4 != y.p4 ||
            x.versionText != y.versionText || x.is64Bit != y.is64Bit)
            return false;
    }
    return a.isRecoveryEnvironment == b.isRecoveryEnvironment && a.cvwBootWim == b.cvwBootWim;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::wstring> lines = qf::fuzz::OutputLines(qf::fuzz::Bytes(data, size));

    WimInfo info;
    CheckInfo(ParseWimInfoOutput(lines, info), info);
    for (const std::wstring& line : lines) QF_FUZZ_CHECK(ReadDecimal(line) >= 0);

    // The same lines scanned twice read as once: the first of each kind counts.
    ImagePrograms once, twice;
    for (const std::wstring& line : lines) ScanListingLine(line, once);
    for (int pass = 0; pass < 2; ++pass)
        for (const std::wstring& line : lines) ScanListingLine(line, twice);
    QF_FUZZ_CHECK(SameEntries(once, twice));
    FinishImagePrograms(once);
    for (const ImageProgramEntry& entry : once.entries) {
        QF_FUZZ_CHECK(entry.p1 >= 0 && entry.p2 >= 0 && entry.p3 >= 0 && entry.p4 >= 0);
        QF_FUZZ_CHECK(entry.versionText.size() <= 4999);
    }
    return 0;
}
