#include "core/SettingsFile.h"

#include "core/FileIo.h"
#include "core/TextCodec.h"

namespace qf {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool DetectFileEncoding(const std::wstring& path, FileEncoding& encoding, DWORD& error) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        encoding = FileEncoding::Unreadable;
        return false;
    }
    char head[4];
    DWORD got = 0;
    if (!::ReadFile(file.Get(), head, sizeof head, &got, nullptr)) {
        error = ::GetLastError();
        encoding = FileEncoding::Unreadable;
        return false;
    }
    encoding = DetectEncoding(std::string_view(head, got));
    error = 0;
    return true;
}

}  // namespace

FileEncoding DetectTextFileEncoding(const std::wstring& path) {
    FileEncoding encoding = FileEncoding::Unreadable;
    DWORD error = 0;
    DetectFileEncoding(path, encoding, error);
    return encoding;
}

SettingsFile::SettingsFile(std::wstring path) : SettingsFile(std::move(path), FileEncoding::Utf8, false) {}

SettingsFile::SettingsFile(std::wstring path, FileEncoding preferred, bool forced)
    : path_(std::move(path)), preferred_(preferred), forced_(forced) {
    if (path_.size() > 1023) path_.resize(1023);
    tempPath_ = path_ + L"_tmp";
    Open(false);
}

bool SettingsFile::Open(bool create) {
    Close();
    if (create && ::GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES &&
        ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        UniqueHandle created(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!created) {
            lastOpenError_ = ::GetLastError();
            detected_ = FileEncoding::Unreadable;
            return false;
        }
        std::string signature = SignatureBytes(preferred_);
        DWORD wrote = 0;
        if (!signature.empty() &&
            !::WriteFile(created.Get(), signature.data(), static_cast<DWORD>(signature.size()), &wrote, nullptr)) {
            lastOpenError_ = ::GetLastError();
            return false;
        }
    }
    DWORD error = 0;
    if (!DetectFileEncoding(path_, detected_, error)) {
        lastOpenError_ = error;
        return false;
    }
    if (detected_ == FileEncoding::Unsupported) {
        lastOpenError_ = ERROR_UNSUPPORTED_TYPE;
        return false;
    }
    file_.Reset(::CreateFileW(path_.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    lastOpenError_ = file_ ? 0 : ::GetLastError();
    if (!file_) detected_ = FileEncoding::Unreadable;
    return IsOpen();
}

bool SettingsFile::ReadLines(std::vector<std::wstring>& lines) {
    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(file_.Get(), bytes, error)) return false;
    lines = SplitReadableLines(DecodeFileText(bytes, detected_));
    return true;
}

bool SettingsFile::Read(const std::wstring& section, const std::wstring& key, std::wstring& value,
                        size_t capacity) {
    value.clear();
    if (!IsOpen()) return false;
    std::vector<std::wstring> lines;
    if (!ReadLines(lines)) return true;
    bool found = false;
    value = FindIniValue(lines, section, key, found);
    if (capacity == 0)
        value.clear();
    else if (value.size() > capacity - 1)
        value.resize(capacity - 1);
    TrimSpaces(value);
    return true;
}

std::wstring SettingsFile::ReadText(const std::wstring& section, const std::wstring& key,
                                    const std::wstring& defaultValue) {
    std::wstring value;
    Read(section, key, value, 1024);
    return value.empty() ? defaultValue : value;
}

int SettingsFile::ReadInt(const std::wstring& section, const std::wstring& key, int defaultValue) {
    std::wstring value;
    Read(section, key, value, 100);
    return value.empty() ? defaultValue : ParseLeadingInt(value);
}

bool SettingsFile::ReadBool(const std::wstring& section, const std::wstring& key, bool defaultValue) {
    std::wstring value;
    Read(section, key, value, 100);
    return value.empty() ? defaultValue : ParseLeadingInt(value) != 0;
}

bool SettingsFile::Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    bool isNew = false;
    if (!IsOpen()) {
        if (!Open(true)) return false;
        isNew = true;
    }
    const FileEncoding encoding = forced_ ? preferred_ : detected_;

    std::string bytes;
    DWORD error = 0;
    if (!ReadFileBytes(file_.Get(), bytes, error)) return false;
    // The writer keeps long lines whole rather than splitting them.
    std::vector<std::wstring> lines = SplitLines(DecodeFileText(bytes, detected_));
    std::vector<std::wstring> rewritten = RewriteIniLines(lines, section, key, value, isNew);

    if (!WriteFileBytes(tempPath_, EncodeIniFile(rewritten, encoding), error)) {
        ::DeleteFileW(tempPath_.c_str());
        return false;
    }
    Close();
    bool replaced = ReplaceWithFile(tempPath_, path_, error);
    ::DeleteFileW(tempPath_.c_str());
    bool reopened = Open(false);
    return replaced && reopened;
}

void CopyValue(SettingsFile& source, const std::wstring& section, const std::wstring& key,
               SettingsFile& target, const std::wstring& targetSection,
               const std::wstring& targetKey, bool writeEmpty) {
    std::wstring value;
    source.Read(section, key, value, 1024);
    TrimSpaces(value);
    if (!value.empty() || writeEmpty) target.Write(targetSection, targetKey, value);
}

bool ConvertTextFile(const std::wstring& path, FileEncoding target) {
    if (target != FileEncoding::Utf8 && target != FileEncoding::Utf8Bom) return false;
    if (!FileExists(path)) return false;
    FileEncoding current = FileEncoding::Unreadable;
    DWORD error = 0;
    if (!DetectFileEncoding(path, current, error)) return false;
    if (current == target) return true;
    if (current == FileEncoding::Unsupported) return false;

    std::string bytes;
    if (!ReadFileBytes(path, bytes, error)) return false;
    std::wstring text = JoinLinesCrLf(SplitLines(DecodeFileText(bytes, current)));
    const std::wstring converted = path + L".UTF";
    if (!WriteFileBytes(converted, EncodeFileText(text, target), error)) {
        ::DeleteFileW(converted.c_str());
        return false;
    }
    bool replaced = ReplaceWithFile(converted, path, error);
    ::DeleteFileW(converted.c_str());
    return replaced;
}

}  // namespace qf
