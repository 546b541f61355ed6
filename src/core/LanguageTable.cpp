#include "core/LanguageTable.h"

#include "core/IniText.h"

namespace qf {

const wchar_t* const kLanguageCodes[kLanguageCount] = {
    L"en", L"es", L"pt", L"nl", L"de", L"fr", L"it", L"hu", L"ru", L"pl", L"zh", L"ko", L"ja",
};

int FindLanguage(std::wstring_view code) {
    for (int i = 0; i < kLanguageCount; ++i)
        if (NamesEqual(code, kLanguageCodes[i])) return i;
    return -1;
}

namespace {

void AppendComponent(std::wstring& path, std::wstring_view component) {
    if (!component.empty() && (component[0] == L'\\' || component[0] == L'/'))
        component.remove_prefix(1);
    if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'\\';
    path += component;
}

}  // namespace

std::wstring ComposeLibraryPath(std::wstring_view moduleFileName, std::wstring_view code,
                                const wchar_t* subfolder) {
    constexpr size_t kCapacity = 1023;
    std::wstring path(moduleFileName);
    size_t nameStart = path.find_last_of(L"\\/");
    nameStart = nameStart == std::wstring::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot >= nameStart) path.erase(dot);
    if (subfolder != nullptr) {
        std::wstring baseName = path.substr(nameStart);
        path.erase(nameStart > 0 ? nameStart - 1 : 0);
        AppendComponent(path, subfolder);
        AppendComponent(path, baseName);
    }
    path += L"_";
    path += code;
    path += L".dll";
    if (path.size() > kCapacity) path.resize(kCapacity);
    return path;
}

}  // namespace qf
