#include "discovery/BcdParse.h"

namespace qf {
namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool BeginsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool EndsEntry(std::wstring_view line) { return line.size() < 5 || BeginsWith(line, L"-"); }

// Element names are printed in lower case from column 0.
bool IsElementLine(std::wstring_view line, std::wstring_view element) { return BeginsWith(line, element); }

}  // namespace

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool BeginsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::wstring BcdValue(std::wstring_view line) {
    if (line.size() <= kBcdValueColumn) return {};
    std::wstring_view value = line.substr(kBcdValueColumn);
    size_t end = value.find_last_not_of(L" \t");
    return end == std::wstring_view::npos ? std::wstring() : std::wstring(value.substr(0, end + 1));
}

std::wstring BcdIdentifierValue(std::wstring_view line) {
    // Only the name and its blanks come before the brace: a device value
    // (ramdisk=[C:]...,{id}) on that line would be a damaged listing.
    size_t brace = line.find(L'{');
    if (brace == std::wstring_view::npos || brace == 0 || (line[brace - 1] != L' ' && line[brace - 1] != L'\t') ||
        line.substr(0, brace).find(L'=') != std::wstring_view::npos)
        return {};
    std::wstring_view value = line.substr(brace);
    return std::wstring(value.substr(0, value.find_last_not_of(L" \t") + 1));
}

size_t FindBcdEntry(const std::vector<std::wstring>& lines, std::wstring_view id) {
    if (id.empty()) return lines.size();
    for (size_t i = 1; i < lines.size(); ++i)
        if (BeginsWith(lines[i - 1], L"---") && BeginsWithNoCase(BcdIdentifierValue(lines[i]), id)) return i;
    return lines.size();
}

std::wstring FindBcdElement(const std::vector<std::wstring>& lines, size_t from, std::wstring_view element) {
    for (size_t i = from; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (EndsEntry(line)) break;
        if (line.size() > kBcdValueColumn + 1 && IsElementLine(line, element)) return BcdValue(line);
    }
    return {};
}

std::wstring FindRecoverySequence(const std::vector<std::wstring>& lines) {
    size_t current = FindBcdEntry(lines, L"{current}");
    return current < lines.size() ? FindBcdElement(lines, current, L"recoverysequence") : std::wstring();
}

bool ParseRamdiskDevice(std::wstring_view line, RamdiskPath& path) {
    path = RamdiskPath{};
    size_t open = line.find(L'[', kBcdValueColumn);
    if (open == std::wstring_view::npos) return false;
    size_t close = line.find(L']', open + 1);
    if (close == std::wstring_view::npos) return false;
    // From the end back to the last "\": a comma cuts off what follows it
    // (the ramdisk options' identifier); commas in the folder part stay.
    size_t end = line.size(), slash = std::wstring_view::npos;
    for (size_t i = line.size(); i-- > close + 1;) {
        if (line[i] == L',') end = i;
        else if (line[i] == L'\\') {
            slash = i;
            break;
        }
    }
    std::wstring_view tail = line.substr(close + 1, end - close - 1);
    size_t last = tail.find_last_not_of(L" \t");
    tail = last == std::wstring_view::npos ? std::wstring_view() : tail.substr(0, last + 1);
    if (tail.empty()) return false;
    path.device = std::wstring(line.substr(open + 1, close - open - 1));
    if (slash == std::wstring_view::npos) {
        path.fileName = std::wstring(tail);
    } else {
        size_t at = slash - close - 1;
        path.folderPart = std::wstring(tail.substr(0, at));
        path.fileName = std::wstring(tail.substr(at + 1));
    }
    if (path.fileName.empty()) path = RamdiskPath{};
    return !path.fileName.empty();
}

bool FindRamdiskPath(const std::vector<std::wstring>& lines, std::wstring_view id, RamdiskPath& path) {
    path = RamdiskPath{};
    size_t entry = FindBcdEntry(lines, id);
    if (entry >= lines.size()) return false;
    for (size_t i = entry; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (EndsEntry(line)) break;
        if (line.size() > kBcdValueColumn + 1 && IsElementLine(line, L"device")) return ParseRamdiskDevice(line, path);
    }
    return false;
}

std::wstring ParseBootManagerDevice(const std::vector<std::wstring>& lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (line.size() <= kBcdValueColumn + 1 || !IsElementLine(line, L"device")) continue;
        size_t equals = line.find(L'=', kBcdValueColumn);
        if (equals == std::wstring::npos) return {};
        return BcdValue(std::wstring(kBcdValueColumn, L' ') + line.substr(equals + 1));
    }
    return {};
}

std::wstring ParseIdentifierByDescription(const std::vector<std::wstring>& lines, std::wstring_view text) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!BeginsWith(lines[i], L"---")) continue;
        size_t first = i + 1;
        size_t end = first;
        while (end < lines.size() && !BeginsWith(lines[end], L"---")) ++end;
        for (size_t j = first; j < end; ++j) {
            const std::wstring& line = lines[j];
            if (!IsElementLine(line, L"description") || line.find(text) == std::wstring::npos) continue;
            return BcdIdentifierValue(lines[first]);
        }
        i = end - 1;
    }
    return {};
}

bool IsNtDeviceName(std::wstring_view device) { return BeginsWithNoCase(device, L"\\Device"); }

bool VolumeNameForQuery(std::wstring_view volumeName, std::wstring& queryName) {
    queryName.clear();
    if (volumeName.size() < 6 || !BeginsWith(volumeName, L"\\\\?\\") || volumeName.back() != L'\\') return false;
    queryName = std::wstring(volumeName.substr(4, volumeName.size() - 5));
    return true;
}

}  // namespace qf
