#include "drivers/ZipItems.h"

#include <windows.h>

#include <vector>

#include "core/BuildLog.h"
#include "core/FileTree.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "drivers/ZipArchive.h"
#include "res/TextIds.h"

namespace qf {
namespace {

class FileSource : public ZipSource {
public:
    explicit FileSource(HANDLE file) : file_(file) {
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(file, &size)) size_ = static_cast<uint64_t>(size.QuadPart);
    }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) override {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        if (!::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
        auto* p = static_cast<char*>(buffer);
        while (length > 0) {
            DWORD got = 0;
            DWORD want = length > 0x100000 ? 0x100000 : static_cast<DWORD>(length);
            if (!::ReadFile(file_, p, want, &got, nullptr) || got == 0) return false;
            p += got;
            length -= got;
        }
        return true;
    }

private:
    HANDLE file_;
    uint64_t size_ = 0;
};

class FileSink : public ZipSink {
public:
    explicit FileSink(HANDLE file) : file_(file) {}
    bool Write(const void* data, size_t length, uint32_t& error) override {
        DWORD done = 0;
        if (!::WriteFile(file_, data, static_cast<DWORD>(length), &done, nullptr) || done != length) {
            error = ::GetLastError();
            if (error == 0) error = ERROR_WRITE_FAULT;
            return false;
        }
        return true;
    }

private:
    HANDLE file_;
};

void LogComplete(uint32_t code, const std::wstring& entry) {
    BuildLog::LogLine(FormatText(ResourceText::Load(IDS_ZIP_FMT_ERR_COMPLETE).Wide(), static_cast<int>(code & 0xFFFF)));
    if (!entry.empty()) BuildLog::LogLine(entry, 1, true);
}

// Creates every level of folder; an existing one is no error.
DWORD CreateLevels(const std::wstring& folder) {
    for (size_t i = 3; i <= folder.size(); ++i) {
        if (i != folder.size() && folder[i] != L'\\') continue;
        std::wstring level = folder.substr(0, i);
        if (!::CreateDirectoryW(level.c_str(), nullptr)) {
            DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS) return error;
            DWORD attributes = ::GetFileAttributesW(level.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return ERROR_DIRECTORY;
        }
    }
    return 0;
}

std::wstring ParentOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// One entry into target through target.partial, renamed once it is whole.
uint32_t WriteEntry(ZipSource& source, const ZipEntry& entry, const std::wstring& target) {
    if (DWORD error = CreateLevels(ParentOf(target)); error != 0) return error;
    const std::wstring partial = target + L".partial";
    uint32_t result = 0;
    {
        UniqueHandle file(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return ::GetLastError();
        FileSink sink(file.Get());
        result = ExtractZipEntry(source, entry, sink);
    }
    if (result == 0 && !::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        result = ::GetLastError();
    if (result != 0) ::DeleteFileW(partial.c_str());
    return result;
}

bool SameItem(const ZipEntry& entry, const std::wstring& item) {
    return entry.nameSafe && !entry.directory &&
           ::CompareStringOrdinal(entry.path.c_str(), -1, item.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool ExtractZipItems(const std::wstring& zipPath, const std::wstring& dest, const std::wstring& item) {
    UniqueHandle archive(::CreateFileW(zipPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive) {
        BuildLog::LogLine(FormatText(ResourceText::Load(IDS_ZIP_FMT_ERR_BEGIN).Wide(),
                                     static_cast<int>(::GetLastError() & 0xFFFF)));
        return false;
    }
    FileSource source(archive.Get());
    std::vector<ZipEntry> entries;
    if (ReadZipDirectory(source, entries) != ZipOpenResult::Ok) {
        BuildLog::LogText(IDS_ZIP_ERR_ZIP_NAMESPACE);
        return false;
    }

    if (!item.empty()) {
        std::wstring wanted = SafeZipPath(item, false);
        const ZipEntry* found = nullptr;
        for (const ZipEntry& e : entries)
            if (!wanted.empty() && SameItem(e, wanted)) found = &e;
        if (found == nullptr) {
            LogComplete(kZipErrorMissing, item);
            return false;
        }
        if (CreateLevels(dest) != 0) {
            BuildLog::LogText(IDS_ZIP_ERR_DEST_NAMESPACE);
            return false;
        }
        if (uint32_t error = WriteEntry(source, *found, dest + L"\\" + found->path); error != 0) {
            LogComplete(error, found->rawName);
            return false;
        }
        return true;
    }

    // Every entry is judged before anything is written.
    for (const ZipEntry& e : entries) {
        if (uint32_t refusal = ZipEntryRefusal(e); refusal != 0) {
            LogComplete(refusal, e.rawName);
            return false;
        }
    }
    const std::wstring staging = dest + L".partial";
    if (!DeleteTree(staging) || CreateLevels(staging) != 0) {
        BuildLog::LogText(IDS_ZIP_ERR_DEST_NAMESPACE);
        DeleteTree(staging);
        return false;
    }
    for (const ZipEntry& e : entries) {
        const std::wstring target = staging + L"\\" + e.path;
        uint32_t error = e.directory ? CreateLevels(target) : WriteEntry(source, e, target);
        if (error != 0) {
            LogComplete(error, e.rawName);
            DeleteTree(staging);
            return false;
        }
    }
    DWORD error = 0;
    if (!DeleteTree(dest, error) || !::MoveFileW(staging.c_str(), dest.c_str())) {
        if (error == 0) error = ::GetLastError();
        LogComplete(error, dest);
        DeleteTree(staging);
        return false;
    }
    return true;
}

}  // namespace qf
