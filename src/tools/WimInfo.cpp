#include "tools/WimInfo.h"

#include <algorithm>
#include <climits>

namespace qf {
namespace {

// The program tests at most this much of one information line.
constexpr size_t kInfoLineLimit = 1023;

std::wstring UpperAscii(std::wstring_view text, size_t limit) {
    std::wstring out(text.substr(0, std::min(text.size(), limit)));
    for (wchar_t& c : out)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return out;
}

bool Holds(const std::wstring& text, std::wstring_view key) { return text.find(key) != std::wstring::npos; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// A key is matched at the start of the line (after leading blanks) and
// before a colon, with blanks before the colon or without: a value such as
// the name "2004 Rescue Version: 1" is no version line.
bool StartsWithKey(std::wstring_view upper, std::wstring_view key) {
    size_t i = 0;
    while (i < upper.size() && IsBlank(upper[i])) ++i;
    if (upper.substr(i, key.size()) != key) return false;
    i += key.size();
    while (i < upper.size() && IsBlank(upper[i])) ++i;
    return i < upper.size() && upper[i] == L':';
}

std::wstring_view AfterFirstColon(std::wstring_view line) {
    size_t colon = line.find(L':');
    return colon == std::wstring_view::npos ? std::wstring_view() : line.substr(colon + 1);
}

void ReadVersion(std::wstring_view line, WimInfo& info) {
    std::wstring_view rest = AfterFirstColon(line);
    info.major = ReadDecimal(rest);
    info.minor = info.build = 0;
    size_t dot = rest.find(L'.');
    if (dot == std::wstring_view::npos) return;
    rest = rest.substr(dot + 1);
    info.minor = ReadDecimal(rest);
    dot = rest.find(L'.');
    if (dot == std::wstring_view::npos) return;
    info.build = ReadDecimal(rest.substr(dot + 1));
}

// The languages of one list line as dism.exe printed it: the word each
// comma-separated part begins with; a part that holds "Default" also names
// the default language.
void AddLanguages(std::wstring_view text, WimInfo& info) {
    while (!text.empty()) {
        size_t comma = text.find(L',');
        std::wstring_view part = text.substr(0, comma);
        text = comma == std::wstring_view::npos ? std::wstring_view() : text.substr(comma + 1);
        size_t start = 0;
        while (start < part.size() && IsBlank(part[start])) ++start;
        size_t end = start;
        while (end < part.size() && !IsBlank(part[end])) ++end;
        if (end == start) continue;
        std::wstring word(part.substr(start, end - start));
        if (Holds(UpperAscii(part, kInfoLineLimit), L"DEFAULT")) info.defaultLanguage = word;
        info.languages.push_back(std::move(word));
    }
}

}  // namespace

int ReadDecimal(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const int digit = text[i] - L'0';
        // A damaged line never wraps into a small or negative number.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

bool ParseWimInfoOutput(const std::vector<std::wstring>& lines, WimInfo& info) {
    info.Clear();
    bool versionFound = false, spBuildFound = false, spLevelFound = false;
    bool architectureFound = false, recoveryDecided = false;
    bool languagesSeen = false, inLanguages = false;
    for (size_t i = kWimInfoBannerLines; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        std::wstring upper = UpperAscii(line, kInfoLineLimit);
        if (inLanguages) {
            // DISM indents every language line; the closing "The operation
            // completed successfully." may follow without a blank line.
            if (upper.size() < 5 || !IsBlank(upper[0])) {
                inLanguages = false;
            } else {
                AddLanguages(line, info);
                continue;
            }
        }
        if (!versionFound && StartsWithKey(upper, L"VERSION")) {
            ReadVersion(line, info);
            versionFound = info.major != 0;
        }
        if (!spBuildFound && StartsWithKey(upper, L"SERVICEPACK BUILD")) {
            info.servicePackBuild = ReadDecimal(AfterFirstColon(line));
            spBuildFound = true;
        }
        if (!spLevelFound && StartsWithKey(upper, L"SERVICEPACK LEVEL")) {
            info.servicePackLevel = ReadDecimal(AfterFirstColon(line));
            spLevelFound = true;
        }
        if (!architectureFound && StartsWithKey(upper, L"ARCHITECTURE")) {
            if (Holds(upper, L"X64")) info.architecture = kWimArchX64;
            else if (Holds(upper, L"X86")) info.architecture = kWimArchX86;
            architectureFound = info.architecture != kWimArchNeither;
        }
        if (!recoveryDecided) {
            bool description = StartsWithKey(upper, L"DESCRIPTION");
            bool name = StartsWithKey(upper, L"NAME");
            if ((description && (Holds(upper, L"RECOVERY ENVIRONMENT") || Holds(upper, L"RECOVER ENVIRONMENT"))) ||
                (name && Holds(upper, L"RECOVERY ENVIRONMENT"))) {
                info.isRecoveryEnvironment = true;
                recoveryDecided = true;
            }
        }
        if (!languagesSeen && StartsWithKey(upper, L"LANGUAGES")) {
            languagesSeen = true;
            inLanguages = true;
            // "Languages : en-US (Default)": the list may begin on this line.
            AddLanguages(AfterFirstColon(line), info);
        }
    }
    return versionFound;
}

}  // namespace qf
