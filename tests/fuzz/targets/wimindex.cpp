// The index listing of an install image (dism.exe /Get-WimInfo without an
// index), the edition chosen from it and the file-name part made of a name.
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "support/FuzzText.h"
#include "winre/ExtractionRules.h"

using namespace qf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::wstring> lines = qf::fuzz::OutputLines(qf::fuzz::Bytes(data, size));
    const IndexTable table = ParseIndexTable(lines);
    for (const IndexEntry& entry : table.entries) {
        QF_FUZZ_CHECK(entry.index != 0 && !entry.name.empty());
        QF_FUZZ_CHECK(entry.sizeMiB >= 0);
        for (wchar_t c : SafeFileNamePart(entry.name))
            QF_FUZZ_CHECK(c >= 0x20 && c != 0x7F && std::wcschr(L"\\/:*?\"<>|", c) == nullptr);
        QF_FUZZ_CHECK(SafeFileNamePart(entry.name).size() == entry.name.size());
    }
    // The choice is an entry of the table, and there is none only when nothing names Windows.
    QF_FUZZ_CHECK(table.autoIndex == 0 || table.Find(table.autoIndex) != nullptr);
    QF_FUZZ_CHECK(table.autoIndex != 0 || table.entries.empty() || !table.windowsSeen);
    return 0;
}
