#include "discovery/InstallRecord.h"

#include <array>

namespace qf {
namespace {

// The installers' folder names and uninstall keys. Rows 2, 4, 5, 6 and 7
// are installers known by their GUID; every key carries the installer's
// "_is1" ending.
struct RecordData {
    SiblingProgram program;
    std::array<const wchar_t*, 3> folderNames;  // unused names are null
    const wchar_t* uninstallKey;
};

constexpr const wchar_t* kMaker = L"Quillfen";
constexpr const wchar_t* kSuite = L"Quillfen Suite";

constexpr std::array<RecordData, 7> kRecords{{
    {SiblingProgram::Corvane, {kMaker, L"Corvane", L"Corvane 3"}, L"Corvane 3_is1"},
    {SiblingProgram::Corvane, {kSuite, nullptr, nullptr}, L"{BBD673C2-68E0-4A9E-AC8D-60A42AEF7E1B}_is1"},
    {SiblingProgram::Ostrane, {kMaker, L"Ostrane", nullptr}, L"Ostrane_is1"},
    {SiblingProgram::Ostrane, {kSuite, L"Ostrane", nullptr}, L"{0F92CF05-C603-4714-A72C-8B37DE7EE204}_is1"},
    {SiblingProgram::Varnum, {kMaker, L"Varnum", nullptr}, L"{169DA4BF-06B0-48E9-A303-315CB4D7E4B0}_is1"},
    {SiblingProgram::Varnum, {kMaker, L"Varnum Pro", nullptr}, L"{F5A1946B-F9DD-4D24-A3D3-AF935B553114}_is1"},
    {SiblingProgram::Varnum, {kSuite, L"Varnum", nullptr}, L"{5444B9BA-DDF7-4B1F-871B-C4B159BD1665}_is1"},
}};

std::array<InstallRecord, 7>& Table() {
    static std::array<InstallRecord, 7> table;
    return table;
}

}  // namespace

void SetUpInstallRecords() {
    std::array<InstallRecord, 7>& table = Table();
    for (size_t i = 0; i < kRecords.size(); ++i) {
        InstallRecord& record = table[i];
        record.row = static_cast<int>(i) + 1;
        record.program = kRecords[i].program;
        record.defaultFolder.clear();
        for (const wchar_t* name : kRecords[i].folderNames) {
            if (!name) break;
            if (!record.defaultFolder.empty()) record.defaultFolder += L'\\';
            record.defaultFolder += name;
        }
        record.uninstallKey = kRecords[i].uninstallKey;
    }
}

std::span<const InstallRecord> InstallRecords() {
    if (Table()[0].row == 0) SetUpInstallRecords();  // callers before static set-up (tests)
    return Table();
}

const InstallRecord& InstallRow(int row) { return InstallRecords()[static_cast<size_t>(row - 1)]; }

}  // namespace qf
