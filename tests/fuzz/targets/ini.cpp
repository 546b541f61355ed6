// The settings file engine on raw bytes: signature detection and decoding,
// line parsing, value lookup and the rewrite, composed as SettingsFile reads
// and writes a file (the file system left out).
//
// Input: the file's bytes, then a trailer naming one write, then the
// trailer's length in two bytes (little-endian). Trailer: a flags byte
// (bits 0-1 the encoding written: as detected, UTF-8, UTF-8 with signature,
// UTF-16LE; bit 2 a new file; bit 3 the section and key of an entry of the
// file, chosen by the next byte), then "section U+0001 key U+0001 value".
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/IniText.h"
#include "core/TextCodec.h"
#include "support/FuzzText.h"

using namespace qf;

namespace {

struct Write {
    FileEncoding encoding = FileEncoding::Utf8;
    bool forced = false;
    bool isNewFile = false;
    std::wstring section, key, value;
};

// A file's bytes decoded once, as the engine's reads and writes decode them.
struct Decoded {
    FileEncoding encoding;
    std::wstring text;
    std::vector<std::wstring> lines;  // as the writer splits them (long lines whole)
};

Decoded Decode(std::string_view bytes) {
    Decoded d{DetectEncoding(bytes.substr(0, 4)), {}, {}};
    QF_FUZZ_CHECK(d.encoding != FileEncoding::Unreadable);
    if (d.encoding == FileEncoding::Unsupported) return d;
    d.text = DecodeFileText(bytes, d.encoding);
    d.lines = SplitLines(d.text);
    return d;
}

// What the settings file reads: the first matching entry of the readable lines.
std::wstring ReadValue(const Decoded& file, std::wstring_view section, std::wstring_view key, bool& found) {
    found = false;
    if (file.encoding == FileEncoding::Unsupported) return {};
    return FindIniValue(SplitReadableLines(file.text), section, key, found);
}

// SettingsFile::Write on the file's lines.
std::string Rewrite(const Decoded& file, const Write& w) {
    return EncodeIniFile(RewriteIniLines(file.lines, w.section, w.key, w.value, w.isNewFile),
                         w.forced ? w.encoding : file.encoding);
}

// Names as the program passes them: its own section and key names never
// hold a line feed or "=", a section no "]", no surrogate, and a key does
// not begin as a comment or a header would.
bool CallerName(std::wstring_view name, bool isKey) {
    if (name.size() > kMaxNameUnits || name.find_first_of(isKey ? L"\n=" : L"\n]") != std::wstring_view::npos)
        return false;
    if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; })) return false;
    return !isKey || name.empty() || (name[0] != L';' && name[0] != L'[');
}

// Lines other than blank ones.
std::vector<std::wstring> Content(const Decoded& file) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : file.lines)
        if (!IsBlankLine(line)) out.push_back(line);
    return out;
}

// Entries of section/key in the lines, and the first one's line; and the
// headers of the section.
size_t CountEntries(const std::vector<std::wstring>& lines, std::wstring_view section, std::wstring_view key,
                    const std::wstring** first, size_t& headers) {
    size_t count = 0;
    headers = 0;
    std::wstring current;
    for (const std::wstring& text : lines) {
        IniLine line = ParseIniLine(text);
        if (line.kind == IniLine::Kind::Section) {
            current = line.name;
            if (NamesEqual(current, section)) ++headers;
        }
        if (line.kind != IniLine::Kind::Entry || !NamesEqual(current, section) || !NamesEqual(line.name, key)) continue;
        if (count++ == 0) *first = &text;
    }
    return count;
}

bool HasPreservedByteUnit(std::wstring_view text) {
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; });
}

// The value a read of the written file gives: cut as the rewrite cuts it.
std::wstring Expected(const Write& w) {
    std::wstring kept = w.value.substr(0, std::min(w.value.size(), MaxEntryValueUnits(w.key)));
    if (kept.size() < w.value.size() && !kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF)
        kept.pop_back();
    return kept;
}

void CheckWrite(const Decoded& file, const Write& w) {
    const std::string written = Rewrite(file, w);
    const FileEncoding encoding = w.forced ? w.encoding : file.encoding;
    // A rewrite never changes how the file's first bytes are detected.
    const Decoded writtenFile = Decode(written);
    QF_FUZZ_CHECK(writtenFile.encoding == encoding);

    // The value reads back as written (UTF-8 keeps lone units DC80..DCFF as
    // the bytes they stand for, so those compare after the codec's round trip).
    bool found = false;
    std::wstring back = ReadValue(writtenFile, w.section, w.key, found);
    QF_FUZZ_CHECK(found);
    std::wstring expected = Expected(w);
    if (encoding != FileEncoding::Utf16Le && HasPreservedByteUnit(expected))
        expected = Utf8ToWide(WideToUtf8(expected, InvalidUtf8::Preserve), InvalidUtf8::Preserve);
    QF_FUZZ_CHECK(back == expected);

    // Other lines keep their text: the written file's non-blank lines are the
    // old ones in order, with entries of the key replaced or one added (and
    // its section header when there was none). A UTF-16 file written as UTF-8
    // turns lone units DC80..DCFF into bytes, as for the value above.
    std::vector<std::wstring> before = Content(file);
    const std::vector<std::wstring> after = Content(writtenFile);
    if (encoding != FileEncoding::Utf16Le && file.encoding == FileEncoding::Utf16Le)
        for (std::wstring& line : before)
            if (HasPreservedByteUnit(line)) line = Utf8ToWide(WideToUtf8(line, InvalidUtf8::Preserve), InvalidUtf8::Preserve);
    std::wstring header = L"[" + w.section + L"]";
    size_t i = 0;
    for (const std::wstring& line : after) {
        if (i < before.size() && line == before[i]) {
            ++i;
            continue;
        }
        IniLine parsed = ParseIniLine(line);
        bool isEntry = parsed.kind == IniLine::Kind::Entry && NamesEqual(parsed.name, w.key);
        QF_FUZZ_CHECK(isEntry || line == header);
        if (isEntry && i < before.size()) {
            IniLine old = ParseIniLine(before[i]);
            if (old.kind == IniLine::Kind::Entry && NamesEqual(old.name, w.key)) ++i;
        }
    }
    QF_FUZZ_CHECK(i == before.size());

    // A file the engine wrote stays byte for byte the same when a write
    // changes nothing: the same write again, and a key written with the
    // value it holds. (The first write of a new section puts two empty lines
    // before its header, which the next rewrite shrinks to one: the file is
    // the engine's own from the second write on.)
    Write again = w;
    again.isNewFile = false;
    again.forced = false;
    const std::string settled = Rewrite(writtenFile, again);
    const Decoded settledFile = Decode(settled);
    QF_FUZZ_CHECK(Content(settledFile) == after);
    QF_FUZZ_CHECK(Rewrite(settledFile, again) == settled);
    back = ReadValue(settledFile, w.section, w.key, found);
    QF_FUZZ_CHECK(found && back == expected);

    const std::vector<std::wstring>& lines = settledFile.lines;
    std::wstring current;
    size_t tried = 0;
    for (const std::wstring& text : lines) {
        IniLine line = ParseIniLine(text);
        if (line.kind == IniLine::Kind::Section) current = line.name;
        // A key the program could name: not cut to kMaxNameUnits.
        if (line.kind != IniLine::Kind::Entry || text.size() > kMaxLineUnits || !CallerName(line.name, true) ||
            !CallerName(current, false) || text.find(L'=') != line.name.size())
            continue;
        if (++tried > 4) break;
        // One entry in one block of its section: a key missing from the
        // first block of a repeated section is added there, by design.
        const std::wstring* first = nullptr;
        size_t headers = 0;
        if (CountEntries(lines, current, line.name, &first, headers) != 1 || first != &text ||
            headers != (current.empty() ? 0 : 1))
            continue;
        Write same{encoding, false, false, current, line.name, line.value};
        QF_FUZZ_CHECK(Rewrite(settledFile, same) == settled);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::string_view input = qf::fuzz::Bytes(data, size);
    size_t trailerSize = std::min<size_t>(size - 2, static_cast<uint8_t>(input[size - 2]) |
                                                        static_cast<uint8_t>(input[size - 1]) << 8);
    std::string_view file = input.substr(0, size - 2 - trailerSize);
    std::string_view trailer = input.substr(size - 2 - trailerSize, trailerSize);

    // Every read of any file: detection, decoding and lookup never fail.
    const Decoded decoded = Decode(file);
    bool found = false;
    ReadValue(decoded, L"Options", L"UseDismAPI", found);
    if (decoded.encoding == FileEncoding::Unsupported || trailer.empty()) return 0;
    const std::vector<std::wstring> readable = SplitReadableLines(decoded.text);
    for (const std::wstring& line : readable) {
        QF_FUZZ_CHECK(line.size() <= kMaxLineUnits);
        IniLine parsed = ParseIniLine(line);
        QF_FUZZ_CHECK(parsed.name.size() <= kMaxNameUnits && parsed.value.size() <= kMaxLineUnits);
    }

    Write w;
    const auto flags = static_cast<uint8_t>(trailer[0]);
    constexpr FileEncoding kEncodings[] = {FileEncoding::Utf8, FileEncoding::Utf8, FileEncoding::Utf8Bom,
                                           FileEncoding::Utf16Le};
    w.forced = (flags & 3) != 0;
    w.encoding = kEncodings[flags & 3];
    w.isNewFile = (flags & 4) != 0;
    std::wstring text = qf::fuzz::WideText(trailer.substr(std::min<size_t>(trailer.size(), 2)));
    size_t one = text.find(L'\x01'), two = one == std::wstring::npos ? one : text.find(L'\x01', one + 1);
    w.section = text.substr(0, one);
    if (one != std::wstring::npos) w.key = text.substr(one + 1, two == std::wstring::npos ? two : two - one - 1);
    if (two != std::wstring::npos) w.value = text.substr(two + 1);
    if ((flags & 8) && trailer.size() > 1) {
        // The section and key of an entry the file holds.
        std::wstring current;
        size_t wanted = static_cast<uint8_t>(trailer[1]), seen = 0;
        for (const std::wstring& line : readable) {
            IniLine parsed = ParseIniLine(line);
            if (parsed.kind == IniLine::Kind::Section) current = parsed.name;
            if (parsed.kind == IniLine::Kind::Entry && seen++ == wanted) {
                w.section = current;
                w.key = parsed.name;
                break;
            }
        }
    }
    // Values never hold a line feed: no caller has one to write.
    std::replace(w.value.begin(), w.value.end(), L'\n', L' ');
    if (!CallerName(w.section, false) || !CallerName(w.key, true)) return 0;
    CheckWrite(decoded, w);
    return 0;
}
