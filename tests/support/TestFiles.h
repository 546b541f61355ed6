// Temporary folders and raw file access for tests that touch the disk.
#pragma once
#include <windows.h>

#include <string>

namespace qf::test {

// A fresh folder under %TEMP%, removed with its files when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
// Folder of the running test program.
std::wstring ExeFolder();

}  // namespace qf::test
