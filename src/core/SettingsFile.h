// INI files in UTF-8 (with or without signature) or UTF-16LE. Every write
// rewrites the whole file through "<path>_tmp", so that the file holds either
// its old or its new content.
#pragma once
#include <string>

#include "core/IniText.h"
#include "core/WinHandles.h"

namespace qf {

class SettingsFile {
public:
    explicit SettingsFile(std::wstring path);
    SettingsFile(std::wstring path, FileEncoding preferred, bool forced);
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // With create set and the file missing, first creates it in the
    // preferred encoding. Unsupported and unreadable files stay closed.
    bool Open(bool create);
    bool IsOpen() const { return file_.IsValid(); }
    void Close() { file_.Reset(); }

    // value is emptied first; false only when the object is not open. A
    // missing key gives true with an empty value. capacity counts the
    // terminator, as a caller's buffer would.
    bool Read(const std::wstring& section, const std::wstring& key, std::wstring& value,
              size_t capacity = 1024);
    std::wstring ReadText(const std::wstring& section, const std::wstring& key,
                          const std::wstring& defaultValue);
    int ReadInt(const std::wstring& section, const std::wstring& key, int defaultValue);
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool defaultValue);
    bool Write(const std::wstring& section, const std::wstring& key, const std::wstring& value);

    const std::wstring& Path() const { return path_; }
    const std::wstring& TemporaryPath() const { return tempPath_; }
    FileEncoding DetectedEncoding() const { return detected_; }
    size_t DataOffset() const { return SignatureLength(detected_); }
    unsigned long LastOpenError() const { return lastOpenError_; }

private:
    bool ReadLines(std::vector<std::wstring>& lines);

    std::wstring path_;
    std::wstring tempPath_;
    FileEncoding preferred_ = FileEncoding::Utf8;
    bool forced_ = false;
    FileEncoding detected_ = FileEncoding::Unreadable;
    UniqueHandle file_;
    unsigned long lastOpenError_ = 0;
};

// Reads source's value (capacity 1024), trims spaces at both ends and writes
// it to the target unless it is empty and writeEmpty is false.
void CopyValue(SettingsFile& source, const std::wstring& section, const std::wstring& key,
               SettingsFile& target, const std::wstring& targetSection,
               const std::wstring& targetKey, bool writeEmpty);

// What the first bytes of the file say (Unreadable when it cannot be read).
FileEncoding DetectTextFileEncoding(const std::wstring& path);

// Rewrites an existing text file as UTF-8 (Utf8) or UTF-8 with signature
// (Utf8Bom) through "<path>.UTF". Returns true when the file is now in the
// target encoding (also when it already was).
bool ConvertTextFile(const std::wstring& path, FileEncoding target);

}  // namespace qf
