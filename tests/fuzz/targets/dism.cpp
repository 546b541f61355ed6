// What the program reads of dism.exe and writes for it: console rows with
// the progress bar, /Add-Driver lines, the output line splitter fed in
// chunks of every size, and the command lines built from outside values.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "support/FuzzText.h"
#include "tools/DismArguments.h"
#include "tools/DismOutputParse.h"
#include "tools/OutputLineSplitter.h"

using namespace qf;

namespace {

void CheckRows(const std::vector<std::wstring>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::wstring& row = rows[i];
        std::wstring trimmed = TrimRowRight(row);
        QF_FUZZ_CHECK(row.compare(0, trimmed.size(), trimmed) == 0);
        QF_FUZZ_CHECK(trimmed.empty() || trimmed.back() != L' ');
        IsProgressRow(static_cast<int>(i), row);
        if (std::optional<int> percent = ParseProgressPercent(row)) QF_FUZZ_CHECK(*percent >= 0 && *percent <= 100);
        if (std::optional<std::wstring> driver = DriverNameFromLine(row)) {
            QF_FUZZ_CHECK(driver->size() <= kMaxDriverNameLength);
            QF_FUZZ_CHECK(driver->find(L'\\') == std::wstring::npos);
        }
    }
}

// The same bytes as one read and in reads of the sizes the input names
// give the same lines and leave the same unfinished text.
void CheckSplitter(std::string_view bytes, std::string_view sizes, unsigned codePage) {
    std::vector<std::wstring> whole, chunked;
    OutputLineSplitter one(codePage), many(codePage);
    one.Feed(bytes, [&](const std::wstring& line) { whole.push_back(line); });
    size_t at = 0, next = 0;
    while (at < bytes.size()) {
        size_t chunk = sizes.empty() ? 1 : static_cast<unsigned char>(sizes[next++ % sizes.size()]) % 64 + 1;
        many.Feed(bytes.substr(at, chunk), [&](const std::wstring& line) { chunked.push_back(line); });
        at += std::min(chunk, bytes.size() - at);
    }
    QF_FUZZ_CHECK(whole == chunked);
    QF_FUZZ_CHECK(one.Pending() == many.Pending());
    size_t feeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    QF_FUZZ_CHECK(whole.size() == feeds);
    for (const std::wstring& line : whole) {
        QF_FUZZ_CHECK(line.size() <= kMaxOutputLineLength);
        QF_FUZZ_CHECK(line.find_first_of(L"\r\n") == std::wstring::npos);
    }
}

void CheckCommand(const DismArgs& args) {
    if (!args) return;
    QF_FUZZ_CHECK(args->find(L'\0') == std::wstring::npos);
    QF_FUZZ_CHECK(std::count(args->begin(), args->end(), L'"') % 2 == 0);
}

void CheckArguments(const std::vector<std::wstring>& values) {
    auto at = [&](size_t i) -> std::wstring_view { return values.empty() ? std::wstring_view() : values[i % values.size()]; };
    if (std::optional<std::wstring> quoted = QuotedValue(at(0))) {
        QF_FUZZ_CHECK(quoted->size() >= 2 && quoted->front() == L'"' && quoted->back() == L'"');
        QF_FUZZ_CHECK(std::count(quoted->begin(), quoted->end(), L'"') == 2);
    }
    if (std::optional<std::wstring> bare = BareValue(at(0)))
        QF_FUZZ_CHECK(bare->find_first_of(std::wstring(L" \t\"\0", 4)) == std::wstring::npos);
    CheckCommand(MountArguments(at(0), at(1), true));
    CheckCommand(CommitArguments(at(0)));
    CheckCommand(UnmountArguments(at(1)));
    CheckCommand(AddPackageArguments(at(0), at(1)));
    CheckCommand(AddDriverArguments(at(0), at(1), false));
    CheckCommand(SetAllIntlArguments(at(0), at(1)));
    CheckCommand(SetInputLocaleArguments(at(1), at(2)));
    CheckCommand(SetTimeZoneArguments(at(2), at(0)));
    CheckCommand(ExportArguments(at(0), static_cast<int32_t>(at(1).size()), at(2)));
    CheckCommand(WimInfoArguments(at(2)));
    CheckCommand(OptimizeExportArguments(at(0), at(1)));
    if (DismArgs mount = MountArguments(at(0), at(1), false))
        CheckCommand(DismCommandLine(at(2), *mount, at(3), static_cast<int>(at(3).size() % 4)));
    OptimizeTempName(at(0));
    CountImageIndexLines(values);
    AnyLineContains(values, at(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = qf::fuzz::Bytes(data, size);
    const std::vector<std::wstring> rows = qf::fuzz::OutputLines(bytes);
    CheckRows(rows);
    CheckArguments(rows);

    // The last 16 bytes give the chunk sizes, the last one the code page:
    // UTF-8, the multi-byte code page whose characters a read can split, or
    // 437, which the native build reads byte by byte.
    const std::string_view sizes = bytes.substr(size - std::min<size_t>(size, 16));
    CheckSplitter(bytes, sizes, size > 0 && (data[size - 1] & 1) ? 437 : 65001);
    return 0;
}
