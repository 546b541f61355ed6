// The version of one executable file and the comparison every check of the
// program uses. Only ReadFileVersion touches the system; the rest is plain
// logic.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qf {

enum FileVersionStatus : int {
    kVersionNotLooked = 0,    // empty path
    kVersionFileMissing = 1,
    kVersionNoResource = 2,   // the file is there but has no readable version resource
    kVersionRead = 3,
};

struct FileVersion {
    // dwFileVersionMS high and low word, dwFileVersionLS high and low word.
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    std::wstring productVersion;  // only when asked for
    int status = kVersionNotLooked;
};

// A reference for CompareVersions; a negative component means "any".
FileVersion VersionOf(int major, int minor, int build, int revision);

// 1 when the candidate is newer than the reference, 0 when equal, -1 when
// older. Negative reference components count as 0 on both sides, from the
// revision backwards until the first one that is not negative.
int CompareVersions(const FileVersion& reference, const FileVersion& candidate);

// The product version when there is one, else "major.minor.build.revision".
std::wstring FileVersionText(const FileVersion& version);

// Reads the file version (and, when asked, the ProductVersion string);
// true only when the version was read (status 3). The record is cleared first.
bool ReadFileVersion(const std::wstring& path, FileVersion& version, bool withProductVersion);

// One language and code page pair of a version resource's Translation value.
struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

// "\StringFileInfo\<language><code page>\ProductVersion", lower-case hex.
std::wstring ProductVersionKey(const VersionTranslation& translation);

// The first non-empty ProductVersion over the translations in order; query
// returns nothing when a translation has no such value.
std::wstring FindProductVersion(const std::vector<VersionTranslation>& translations,
                                const std::function<std::optional<std::wstring>(const std::wstring& key)>& query);

}  // namespace qf
