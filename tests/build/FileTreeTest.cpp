#include <gtest/gtest.h>

#include <windows.h>

#include "core/FileTree.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::Exists;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

TEST(DeleteTree, NestedTreeWithReadOnlyFilesAndFolders) {
    TempDir dir;
    const std::wstring root = dir.File(L"build");
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((root + L"\\a").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((root + L"\\a\\b").c_str(), nullptr));
    WriteBytes(root + L"\\top.wim", "wim");
    WriteBytes(root + L"\\a\\b\\deep.txt", "deep");
    WriteBytes(root + L"\\a\\locked.txt", "locked");
    ::SetFileAttributesW((root + L"\\a\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW((root + L"\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY);
    DWORD error = 1;
    EXPECT_TRUE(DeleteTree(root, error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(Exists(root));
}

TEST(DeleteTree, MissingPathAndSingleFile) {
    TempDir dir;
    DWORD error = 1;
    EXPECT_TRUE(DeleteTree(dir.File(L"none"), error));
    EXPECT_EQ(error, 0u);
    WriteBytes(dir.File(L"one.wim"), "x");
    ::SetFileAttributesW(dir.File(L"one.wim").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteTree(dir.File(L"one.wim")));
    EXPECT_FALSE(Exists(dir.File(L"one.wim")));
}

TEST(DeleteTree, OpenFileIsReportedAndTheRestGoes) {
    TempDir dir;
    const std::wstring root = dir.File(L"mount");
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    WriteBytes(root + L"\\held.wim", "held");
    WriteBytes(root + L"\\free.txt", "free");
    HANDLE held = ::CreateFileW((root + L"\\held.wim").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    EXPECT_FALSE(DeleteTree(root, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Exists(root + L"\\free.txt"));
    EXPECT_TRUE(Exists(root + L"\\held.wim"));
    ::CloseHandle(held);
    EXPECT_TRUE(DeleteTree(root));
    EXPECT_FALSE(Exists(root));
}

// A link inside the tree is removed, never followed: what it points at stays.
TEST(DeleteTree, FolderLinkIsRemovedNotEntered) {
    TempDir dir;
    const std::wstring outside = dir.File(L"outside");
    const std::wstring root = dir.File(L"tree");
    ASSERT_TRUE(::CreateDirectoryW(outside.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    WriteBytes(outside + L"\\keep.txt", "keep");
    if (!::CreateSymbolicLinkW((root + L"\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no folder links here (error " << ::GetLastError() << ")";
    ASSERT_NE(::GetFileAttributesW((root + L"\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_TRUE(DeleteTree(root));
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
}

}  // namespace
