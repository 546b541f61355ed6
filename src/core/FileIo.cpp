/*
 * Small file helpers on Win32 calls: existence tests, whole-file reads and writes through a byte
 * string, and replacing, copying or deleting a file. The readers, the writer and ReplaceWithFile
 * return false with the system's code in error and set it to 0 on success, while the last two
 * helpers report nothing.
 */
#include "core/FileIo.h"

#include <algorithm>

#include "core/WinHandles.h"

namespace qf {

bool FileExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) {
    // FindFirstFileW would treat * and ? as a pattern and report some matching file as this path.
    if (path.empty() || path.find_first_of(L"*?") != std::wstring::npos) return false;
    WIN32_FIND_DATAW data;
    if (UniqueFindHandle(::FindFirstFileW(path.c_str(), &data))) return true;
    // FindFirstFileW finds no folder through "folder\" and no drive root.
    if (path.back() != L'\\') return false;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFileBytes(HANDLE file, std::string& bytes, DWORD& error) {
    bytes.clear();
    LARGE_INTEGER zero{};
    // Reading starts at the beginning wherever the file pointer stood, so the handle must allow
    // seeking. If a later read fails, bytes keeps the part read so far.
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) {
        error = ::GetLastError();
        return false;
    }
    char chunk[16384];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (got == 0) break;
        bytes.append(chunk, got);
    }
    error = 0;
    return true;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes, DWORD& error) {
    // Sharing everything lets a file be read that another handle has open for writing.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        bytes.clear();
        return false;
    }
    return ReadFileBytes(file.Get(), bytes, error);
}

// An existing file is emptied at the open, so a failure after that leaves it incomplete.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes, DWORD& error) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the cast to DWORD from cutting a large size.
        DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        if (!::WriteFile(file.Get(), bytes.data() + done, part, &wrote, nullptr) || wrote != part) {
            error = wrote != part && ::GetLastError() == 0 ? ERROR_WRITE_FAULT : ::GetLastError();
            return false;
        }
        done += part;
    }
    // Success is reported only after the system has flushed its buffers for the file.
    if (!::FlushFileBuffers(file.Get())) {
        error = ::GetLastError();
        return false;
    }
    error = 0;
    return true;
}

bool ReplaceWithFile(const std::wstring& source, const std::wstring& target, DWORD& error) {
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = 0;
        return true;
    }
    error = ::GetLastError();
    // When the move fails, a copy is tried. It leaves source in place, whereas a move removes it,
    // and the error returned is then the copy's.
    if (::CopyFileW(source.c_str(), target.c_str(), FALSE)) {
        error = 0;
        return true;
    }
    error = ::GetLastError();
    return false;
}

void CopyOver(const std::wstring& source, const std::wstring& target) {
    ::CopyFileW(source.c_str(), target.c_str(), FALSE);
}

// DeleteFileW refuses a read-only file, so the attributes are reset first.
void DeleteNormal(const std::wstring& path) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
}

}  // namespace qf
