#include "tools/DismOutputParse.h"

#include <cwctype>

namespace qf {

bool IsProgressRow(int row, std::wstring_view text) {
    return row > 0 && row < kProgressRowsSearched && !text.empty() && text[0] == L'[';
}

std::optional<int> ParseProgressPercent(std::wstring_view row) {
    if (row.size() > static_cast<size_t>(kProgressReadWidth)) row = row.substr(0, kProgressReadWidth);
    if (row.empty() || row[0] != L'[') return std::nullopt;
    size_t i = 1;
    while (i < row.size() && row[i] == L'=') ++i;
    while (i < row.size() && row[i] == L' ') ++i;
    if (i >= row.size() || row[i] < L'0' || row[i] > L'9') return std::nullopt;
    int value = 0;
    for (; i < row.size() && row[i] >= L'0' && row[i] <= L'9'; ++i) {
        value = value * 10 + (row[i] - L'0');
        if (value > 100) value = 101;  // stays above 100 without overflowing
    }
    return value > 100 ? 100 : value;
}

std::wstring TrimRowRight(std::wstring_view row) {
    size_t end = row.size();
    while (end > 0 && row[end - 1] == L' ') --end;
    return std::wstring(row.substr(0, end));
}

std::optional<std::wstring> DriverNameFromLine(std::wstring_view line) {
    std::wstring lower(line);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    size_t dot = lower.find(L".inf:");
    if (dot == std::wstring::npos) dot = lower.find(L".inf ");
    if (dot == std::wstring::npos) return std::nullopt;
    lower.resize(dot + 4);  // cut right after ".inf"

    size_t begin = lower.find_last_of(L":\\", dot);
    if (begin != std::wstring::npos) {
        ++begin;
    } else {
        // No folder: the name follows "Installing 1 of 1 - ". A "- " after
        // the name would give nothing useful, so it only counts before it.
        size_t dash = lower.find(L"- ");
        begin = dash != std::wstring::npos && dash + 2 <= dot ? dash + 2 : 0;
    }
    while (begin < dot && lower[begin] == L' ') ++begin;
    std::wstring name = lower.substr(begin);
    if (name.size() > kMaxDriverNameLength) name.resize(kMaxDriverNameLength);
    return name;
}

}  // namespace qf
