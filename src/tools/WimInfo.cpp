#include "tools/WimInfo.h"

#include <algorithm>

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

// Each key is accepted with a blank before its colon and without.
bool HoldsKey(const std::wstring& upper, std::wstring_view withBlank) {
    if (Holds(upper, withBlank)) return true;
    std::wstring without(withBlank);
    without.erase(without.size() - 2, 1);  // "X :" -> "X:"
    return Holds(upper, without);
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

// The word a language line begins with, as dism.exe printed it.
std::wstring LanguageWord(std::wstring_view line) {
    size_t start = line.find_first_not_of(L" \t");
    if (start == std::wstring_view::npos) return {};
    line = line.substr(start);
    return std::wstring(line.substr(0, line.find(L' ')));
}

}  // namespace

int ReadDecimal(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    unsigned value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    return static_cast<int>(value);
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
            if (upper.size() < 5) {
                inLanguages = false;
                continue;
            }
            std::wstring word = LanguageWord(line);
            if (word.empty()) continue;
            if (Holds(upper, L"DEFAULT")) info.defaultLanguage = word;
            info.languages.push_back(std::move(word));
            continue;
        }
        if (!versionFound && HoldsKey(upper, L"VERSION :")) {
            ReadVersion(line, info);
            versionFound = info.major != 0;
        }
        if (!spBuildFound && HoldsKey(upper, L"SERVICEPACK BUILD :")) {
            info.servicePackBuild = ReadDecimal(AfterFirstColon(line));
            spBuildFound = true;
        }
        if (!spLevelFound && HoldsKey(upper, L"SERVICEPACK LEVEL :")) {
            info.servicePackLevel = ReadDecimal(AfterFirstColon(line));
            spLevelFound = true;
        }
        if (!architectureFound && HoldsKey(upper, L"ARCHITECTURE :")) {
            if (Holds(upper, L"X64")) info.architecture = kWimArchX64;
            else if (Holds(upper, L"X86")) info.architecture = kWimArchX86;
            architectureFound = info.architecture != kWimArchNeither;
        }
        if (!recoveryDecided) {
            bool description = HoldsKey(upper, L"DESCRIPTION :");
            bool name = HoldsKey(upper, L"NAME :");
            if ((description && (Holds(upper, L"RECOVERY ENVIRONMENT") || Holds(upper, L"RECOVER ENVIRONMENT"))) ||
                (name && Holds(upper, L"RECOVERY ENVIRONMENT"))) {
                info.isRecoveryEnvironment = true;
                recoveryDecided = true;
            }
        }
        if (!languagesSeen && HoldsKey(upper, L"LANGUAGES :")) {
            languagesSeen = true;
            inLanguages = true;
        }
    }
    return versionFound;
}

}  // namespace qf
