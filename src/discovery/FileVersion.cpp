#include "discovery/FileVersion.h"

#include <array>
#include <cwchar>

namespace qf {

FileVersion VersionOf(int major, int minor, int build, int revision) {
    FileVersion v;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.revision = revision;
    return v;
}

int CompareVersions(const FileVersion& reference, const FileVersion& candidate) {
    std::array<int, 4> r{reference.major, reference.minor, reference.build, reference.revision};
    std::array<int, 4> c{candidate.major, candidate.minor, candidate.build, candidate.revision};
    // "Any" works from the revision backwards and stops at the first real
    // component; the major version is never "any".
    for (size_t i = 3; i >= 1 && r[i] < 0; --i) r[i] = c[i] = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (c[i] > r[i]) return 1;
        if (c[i] < r[i]) return -1;
    }
    return 0;
}

std::wstring FileVersionText(const FileVersion& version) {
    if (!version.productVersion.empty()) return version.productVersion;
    return std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) + L"." +
           std::to_wstring(version.build) + L"." + std::to_wstring(version.revision);
}

std::wstring ProductVersionKey(const VersionTranslation& translation) {
    wchar_t key[64];
    std::swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation.language,
                  translation.codePage);
    return key;
}

std::wstring FindProductVersion(const std::vector<VersionTranslation>& translations,
                                const std::function<std::optional<std::wstring>(const std::wstring& key)>& query) {
    // A translation without the value does not end the search: resources
    // whose first string table is an untranslated stub still carry the
    // version in a later one.
    for (const VersionTranslation& t : translations) {
        std::optional<std::wstring> found = query(ProductVersionKey(t));
        if (found && !found->empty()) return *found;
    }
    return {};
}

}  // namespace qf
