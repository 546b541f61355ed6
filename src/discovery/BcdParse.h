// Reading bcdedit's text output. bcdedit prints each entry as a title line,
// a line of dashes and one line per element: the element name from column 0,
// its value from column 24.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qf {

constexpr size_t kBcdValueColumn = 24;

// Where the ramdisk device of a WinRE loader entry points:
// ramdisk=[device]folder\file,{options} gives the three parts.
struct RamdiskPath {
    std::wstring device;      // between "[" and "]"
    std::wstring folderPart;  // between "]" and the last "\"; may be empty
    std::wstring fileName;    // after the last "\"
};

// The value of an element line (column 24 on, trailing blanks dropped).
std::wstring BcdValue(std::wstring_view line);

// The value of an entry's identifier line, the first line after its dashes.
// NB: localized bcdedit translates the name "identifier" (Bezeichner,
// identificateur, a Japanese or Chinese name) and pads a name of East Asian
// letters by its bytes in the code page, so the value can start before
// column 24: it is taken from its opening brace on. Every identifier is
// braced; a line without a brace gives nothing.
std::wstring BcdIdentifierValue(std::wstring_view line);

// The line index of the identifier line of the first entry whose identifier
// begins with id (case-insensitive); lines.size() when there is none.
size_t FindBcdEntry(const std::vector<std::wstring>& lines, std::wstring_view id);

// The value of the first line of the entry that begins at 'from' that begins
// with the element name and is longer than 25 characters; the entry
// ends at a line shorter than 5 characters or beginning with "-". Empty when
// there is none.
std::wstring FindBcdElement(const std::vector<std::wstring>& lines, size_t from, std::wstring_view element);

// The recovery sequence of the {current} loader entry; empty when none.
std::wstring FindRecoverySequence(const std::vector<std::wstring>& lines);

// The ramdisk device line of the entry with the given identifier, parsed.
// False when the entry, its device line or the bracketed device is missing,
// or nothing (or no file name) follows the "]".
bool FindRamdiskPath(const std::vector<std::wstring>& lines, std::wstring_view id, RamdiskPath& path);
bool ParseRamdiskDevice(std::wstring_view deviceLine, RamdiskPath& path);

// "bcdedit /enum {bootmgr}": the value after the first "=" of the first
// device line (partition=C: gives C:); empty when there is none.
std::wstring ParseBootManagerDevice(const std::vector<std::wstring>& lines);

// The identifier of the first entry with a description line that contains
// text (case-sensitive); empty when none. Element names other than
// "identifier" are printed untranslated.
std::wstring ParseIdentifierByDescription(const std::vector<std::wstring>& lines, std::wstring_view text);

// Whether an NT device name (\Device\...) must be turned into a volume path.
bool IsNtDeviceName(std::wstring_view device);
// A volume name as FindFirstVolumeW returns it, \\?\Volume{...}\, reduced to
// the form QueryDosDeviceW takes (Volume{...}); false when it is not of that form.
bool VolumeNameForQuery(std::wstring_view volumeName, std::wstring& queryName);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool BeginsWithNoCase(std::wstring_view text, std::wstring_view prefix);

}  // namespace qf
