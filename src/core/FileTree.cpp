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

}  // namespace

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
