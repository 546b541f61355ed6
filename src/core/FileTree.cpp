#include "core/FileTree.h"

namespace qf {
namespace {

void Note(DWORD& error, DWORD code) {
    if (error == ERROR_SUCCESS) error = code;
}

bool RemoveEntry(const std::wstring& path, DWORD attributes, DWORD& error) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // A folder link is removed as a folder, a file link as a file.
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str())
                                                          : ::DeleteFileW(path.c_str());
    if (!removed) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        Note(error, code);
        return false;
    }
    return true;
}

bool DeleteBelow(const std::wstring& folder, DWORD& error) {
    bool ok = true;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return true;
        Note(error, code);
        return false;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (!DeleteBelow(child, error)) ok = false;
        }
        if (!RemoveEntry(child, attributes, error)) ok = false;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ok;
}

bool IsFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CreateLevels(const std::wstring& folder, DWORD& error) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return true;
    DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS) return true;
    if (code == ERROR_PATH_NOT_FOUND) {
        const size_t slash = folder.find_last_of(L'\\');
        if (slash != std::wstring::npos && slash > 0 && CreateLevels(folder.substr(0, slash), error) &&
            ::CreateDirectoryW(folder.c_str(), nullptr))
            return true;
        code = ::GetLastError();
        if (code == ERROR_ALREADY_EXISTS) return true;
    }
    Note(error, code);
    return false;
}

bool CopyBelow(const std::wstring& source, const std::wstring& target, DWORD& error) {
    if (!CreateLevels(target, error)) return false;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((source + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return true;
        Note(error, code);
        return false;
    }
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const DWORD attributes = data.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        const std::wstring from = source + L"\\" + name;
        const std::wstring to = target + L"\\" + name;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CopyBelow(from, to, error)) ok = false;
            continue;
        }
        const DWORD existing = ::GetFileAttributesW(to.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                                FILE_ATTRIBUTE_SYSTEM)))
            ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) {
            Note(error, ::GetLastError());
            ok = false;
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return ok;
}

uint64_t SizeBelow(const std::wstring& folder) {
    uint64_t total = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += SizeBelow(folder + L"\\" + name);
        else
            total += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return total;
}

}  // namespace

bool CopyTree(const std::wstring& source, const std::wstring& target, DWORD& error) {
    error = ERROR_SUCCESS;
    const DWORD attributes = ::GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = ::GetLastError();
        return false;
    }
    if (!IsFolder(attributes)) {
        error = ERROR_DIRECTORY;
        return false;
    }
    return CopyBelow(source, target, error);
}

uint64_t FolderSize(const std::wstring& folder) { return SizeBelow(folder); }

bool DeleteTree(const std::wstring& path, DWORD& error) {
    error = ERROR_SUCCESS;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        error = code;
        return false;
    }
    bool ok = true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ok = DeleteBelow(path, error);
    if (!RemoveEntry(path, attributes, error)) ok = false;
    return ok;
}

}  // namespace qf
