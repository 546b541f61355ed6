// Fixed choices of the small dialogs, kept apart so that tests read them.
#pragma once
#include <cstddef>
#include <string>

namespace qf {

// Characters of a command line that the run-and-wait worker starts; a longer
// one is refused rather than cut, since a cut command runs something else.
inline constexpr size_t kRunCommandCapacity = 500;  // the terminating zero included
inline bool RunCommandFits(const std::wstring& commandLine) { return commandLine.size() < kRunCommandCapacity; }

struct FileFilter {
    int nameText;          // numbered text of the filter's name
    const wchar_t* pattern;
};

struct FileKindRecord {
    FileFilter filters[2];
    int filterCount;
    const wchar_t* defaultExtension;
    const wchar_t* startSubfolder;  // below the program folder, or null for the system's choice
    int clientId;                   // index into the dialog's client identifiers
};

// The record of a kind; unknown kinds count as kind 1.
const FileKindRecord& FileKindFor(int kind);

// The web site setting with its default; a value without a closing "/"
// gets one, so that page paths can follow.
std::wstring WebSiteOrDefault(const std::wstring& setting);

}  // namespace qf
