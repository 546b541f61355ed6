// The rules that turn package names, the package file and the image's
// languages into .cab paths; the file-system tests are passed in, so that the
// rules run without a kit.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "build/PackageList.h"

namespace qf {

using PathTest = std::function<bool(const std::wstring&)>;

// The name cut (keeping its case) at the first ".cab" in any case.
std::wstring PackageBaseName(const std::wstring& name);

// Appends "<kit>\<name>.cab" (whether it exists or not), then
// "<kit>\<language>\<name>_<language>.cab" when fileExists says so; entries
// already in the list (ignoring case) are not added twice.
void AddPackageByName(PackageList& packages, const std::wstring& kitPackagesFolder,
                      const std::wstring& language, const std::wstring& name, const PathTest& fileExists);

// The package names of the package file's UTF-8 bytes (a signature is
// skipped): lines longer than 6 characters not starting with ":" or ";".
std::vector<std::wstring> PackageFileNames(std::string_view bytes);

// The language whose packages are looked up: the option when given, else the
// WIM's default language when the kit has a folder of that name (an empty
// kit folder has none), else "en-us".
std::wstring ChooseImageLanguage(const std::wstring& option, const std::wstring& wimDefault,
                                 const std::wstring& kitPackagesFolder, const PathTest& folderExists);

struct LanguagePackPaths {
    std::wstring fontSupport;  // counted only when the file exists
    std::wstring languagePack;
};

// The font support and language pack files of kitKind (KitKind); both empty
// for another kit kind.
LanguagePackPaths LanguagePackFiles(int kitKind, const std::wstring& kitPackagesFolder,
                                    const std::wstring& language);

}  // namespace qf
