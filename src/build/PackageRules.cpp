#include "build/PackageRules.h"

#include "core/TextCodec.h"
#include "discovery/DeploymentKit.h"

namespace qf {
namespace {

// Only the position of ".cab" is looked for, so ASCII folding is enough.
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace

std::wstring PackageBaseName(const std::wstring& name) {
    std::wstring lower(name.size(), L'\0');
    for (size_t i = 0; i < name.size(); ++i) lower[i] = AsciiLower(name[i]);
    size_t at = lower.find(L".cab");
    return at == std::wstring::npos ? name : name.substr(0, at);
}

void AddPackageByName(PackageList& packages, const std::wstring& kitPackagesFolder,
                      const std::wstring& language, const std::wstring& name, const PathTest& fileExists) {
    const std::wstring base = PackageBaseName(name);
    packages.Add(kitPackagesFolder + L"\\" + base + L".cab");
    const std::wstring localized =
        kitPackagesFolder + L"\\" + language + L"\\" + base + L"_" + language + L".cab";
    if (fileExists(localized)) packages.Add(localized);
}

std::vector<std::wstring> PackageFileNames(std::string_view bytes) {
    // Notepad saves UTF-8 with a signature, which would start the first name.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::vector<std::wstring> names;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        std::wstring name = Utf8ToWide(line);
        if (name.size() > 6 && name[0] != L':' && name[0] != L';') names.push_back(name);
    }
    return names;
}

std::wstring ChooseImageLanguage(const std::wstring& option, const std::wstring& wimDefault,
                                 const std::wstring& kitPackagesFolder, const PathTest& folderExists) {
    if (!option.empty()) return option;
    std::wstring language = wimDefault;
    // With no kit folder (every QFWinRE build) "\<language>" would name a
    // folder on the current drive.
    if (!language.empty() && (kitPackagesFolder.empty() || !folderExists(kitPackagesFolder + L"\\" + language)))
        language.clear();
    return language.empty() ? L"en-us" : language;
}

LanguagePackPaths LanguagePackFiles(int kitKind, const std::wstring& kitPackagesFolder,
                                    const std::wstring& language) {
    LanguagePackPaths paths;
    const std::wstring& kit = kitPackagesFolder;
    if (kitKind == kKitAIK) {
        paths.fontSupport = kit + L"\\winpe-fontsupport-" + language + L".cab";
        paths.languagePack = kit + L"\\" + language + L"\\LP_" + language + L".CAB";
    } else if (kitKind == kKitADK) {
        paths.fontSupport = kit + L"\\WinPE-FontSupport-" + language + L".cab";
        paths.languagePack = kit + L"\\" + language + L"\\lp.cab";
    }
    return paths;
}

}  // namespace qf
