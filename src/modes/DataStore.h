// The CVW data store: an application registry hive next to a CVW build's
// WIM that records what the build was made from, read by the rebuild tests
// and written by the CVW delivery.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace qf {

class DataStore {
public:
    DataStore() = default;
    ~DataStore() { Close(); }
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // What OpenDataStore does (below).
    bool Open(const std::wstring& path, bool forWriting);
    bool IsOpen() const { return key_ != nullptr; }

    // A failed read leaves the text empty and the numbers 0.
    std::wstring ReadText(const wchar_t* name) const;
    uint32_t ReadNumber(const wchar_t* name) const;
    uint64_t ReadQword(const wchar_t* name) const;  // REG_BINARY of 8 bytes, little-endian

    // Into the root, or into the root's subkey of that name when one is given.
    bool WriteText(const wchar_t* name, const std::wstring& value, const wchar_t* subkey = nullptr);
    bool WriteNumber(const wchar_t* name, uint32_t value, const wchar_t* subkey = nullptr);
    bool WriteQword(const wchar_t* name, uint64_t value);
    // REG_BINARY of the bytes as given, into the root.
    bool WriteBinary(const wchar_t* name, const std::string& bytes);
    // A subkey of the root, created or opened; the status.
    LONG CreateSubkey(const wchar_t* name);

    // True when what was written is in the file (a store that was only
    // read, or not open, closes with true).
    bool Close();

private:
    bool OpenFallback(const std::wstring& path, bool forWriting);
    bool WriteValue(const wchar_t* subkey, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes);

    enum class Kind { None, AppHive, LoadedHive, NewKey };
    HKEY key_ = nullptr;
    Kind kind_ = Kind::None;
    std::wstring path_;
    std::wstring tempName_;  // below HKEY_LOCAL_MACHINE, for the fall-back kinds
    bool written_ = false;
    bool writeFailed_ = false;
};

// Opens the hive at path with all access, tried up to 20 times, 100 ms
// apart. NB: on Windows a missing file is created, so readers check that
// it exists first. Without RegLoadAppKeyW (older than Windows 7) it fails.
//
// Where RegLoadAppKeyW hands out a key that fails every call (Wine's stub),
// the hive is loaded below HKEY_LOCAL_MACHINE under a fresh name instead
// (forWriting: a new key when the file is missing), and written stores are
// saved to "<path>.tmp" and renamed over the path when closed. The new key
// and its subkeys are deleted right after that save, on every path: Wine
// writes HKEY_LOCAL_MACHINE to its registry file every half minute or so.
bool OpenDataStore(const std::wstring& path, DataStore& store, bool forWriting = false);

// The values a CVW delivery writes, in their order.
struct CvwDataValues {
    std::wstring builderVer;
    std::wstring windowsName;
    std::wstring windowsVer;
    std::wstring windowsArch;  // "x64" or "x86"
    std::wstring winreVer;     // "%d.%d.%d"
    std::wstring winreArch;    // "AMD64" or "x86"
    std::wstring buildId;
    uint32_t cvwBootWim = 0;
    uint32_t cvwWinRE = 0;
    uint32_t updateWinRE = 0;
    uint64_t wimSize = 0;          // 0 when unreadable
    uint64_t wimDateModified = 0;  // FILETIME, 0 when unreadable
    std::wstring versionCvw;
    std::wstring versionOstrane;
    std::wstring versionBrindle;
    std::wstring versionCoppice;
    std::wstring versionVarnum;
    std::wstring versionQFLauncher;
};

// Size and last-write time of a file (GetFileAttributesExW); false, with
// both 0, when they cannot be read.
bool ReadWimFileFacts(const std::wstring& path, uint64_t& size, uint64_t& lastWrite);

// Writes the values into the store at path (created when missing). On
// failure logs "Error: Unable to save CVW BootWIM|CVW WinRE data file";
// the build goes on either way.
bool WriteCvwDataStore(const std::wstring& path, const CvwDataValues& values, bool bootWim);

}  // namespace qf
