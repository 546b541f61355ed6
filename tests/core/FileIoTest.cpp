#include <gtest/gtest.h>

#include "core/FileIo.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::TempDir;
using qf::test::WriteBytes;

// FileExists counts files only; PathExists a file or a folder, in the forms
// a user types a folder in (with a trailing "\", a drive root).
TEST(FileIo, FileAndPathExistence) {
    TempDir dir;
    const std::wstring root = dir.Path();
    WriteBytes(root + L"\\winre.wim", "x");
    ::CreateDirectoryW((root + L"\\Backup").c_str(), nullptr);
    wchar_t drive[] = L"C:\\";
    drive[0] = root[0];
    struct Case {
        std::wstring path;
        bool file;
        bool path_;
    } cases[] = {
        {root + L"\\winre.wim", true, true},
        {root + L"\\WINRE.WIM", true, true},
        {root + L"\\Backup", false, true},
        {root + L"\\Backup\\", false, true},
        {drive, false, true},
        {root + L"\\missing", false, false},
        {root + L"\\missing\\", false, false},
        {root + L"\\winre.wim\\", false, false},  // a file is no folder
        {root + L"\\Backup\\winre.wim", false, false},
        {root + L"\\*.wim", false, false},  // wildcards name no one file
        {root + L"\\winre.wi?", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(PathExists(c.path), c.path_);
    }
}
