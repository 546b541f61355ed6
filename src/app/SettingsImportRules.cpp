#include <array>

#include "app/SettingsImport.h"
#include "core/IniText.h"

namespace qf {
namespace {

bool BeginsWith(std::wstring_view line, std::wstring_view prefix) {
    return line.size() >= prefix.size() && NamesEqual(line.substr(0, prefix.size()), prefix);
}

struct LegacyPrefix {
    const wchar_t* prefix;
    SettingId id;
};

constexpr std::array<LegacyPrefix, 12> kLegacyPrefixes{{
    {L"set cvwpath=", SettingId::PathCVW},
    {L"set ostranepath=", SettingId::PathOstrane},
    {L"set varnumpath=", SettingId::PathVarnum},
    {L"set sourcepath=", SettingId::PathSource},
    {L"set screenresolution=", SettingId::ScreenResolution},
    {L"set pausebuild=", SettingId::PauseBuild},
    {L"set usestartnetcmd=", SettingId::UseStartnetCmd},
    {L"set bootprompt=", SettingId::BootPrompt},
    {L"set timezone=", SettingId::TimeZone},
    {L"set languagepack=", SettingId::LanguagePack},
    {L"set inputlocale=", SettingId::InputLocale},
    {L"set screendpi=", SettingId::ScreenDPI},
}};

// The script's own settings end where its working part begins.
constexpr std::array<const wchar_t*, 2> kLegacyStops{L"set qfpath=", L":: --------"};

}  // namespace

std::wstring StartnetBlockText(std::wstring_view fileText) {
    std::wstring out;
    bool inside = false;
    size_t at = 0;
    while (at < fileText.size()) {
        size_t end = fileText.find(L'\n', at);
        const bool hasEnd = end != std::wstring_view::npos;
        std::wstring_view line = fileText.substr(at, hasEnd ? end - at : std::wstring_view::npos);
        at = hasEnd ? end + 1 : fileText.size();
        if (hasEnd && !line.empty() && line.back() == L'\r') line.remove_suffix(1);

        if (!inside) {
            inside = BeginsWith(line, L"[startnet.cmd_Begin]");
            continue;
        }
        if (BeginsWith(line, L"[startnet.cmd_End]")) {
            inside = false;
            continue;
        }
        if (line.empty() || line.front() != L';') continue;
        out.append(line.substr(1));
        if (hasEnd) out += L"\r\n";
    }
    return out;
}

std::vector<LegacyValue> ParseLegacyScript(const std::vector<std::wstring>& lines) {
    std::vector<LegacyValue> values;
    for (std::wstring line : lines) {
        while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
        bool stop = false;
        for (const wchar_t* mark : kLegacyStops) stop = stop || BeginsWith(line, mark);
        if (stop) break;
        for (const LegacyPrefix& p : kLegacyPrefixes) {
            std::wstring_view prefix(p.prefix);
            if (!BeginsWith(line, prefix)) continue;
            if (line.size() > prefix.size()) values.push_back({p.id, line.substr(prefix.size())});
            break;
        }
    }
    return values;
}

}  // namespace qf
