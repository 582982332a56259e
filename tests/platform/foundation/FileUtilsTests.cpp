/*
 * Runs the atomic write, read, remove and backup-mark helpers against real files in a temporary
 * folder. Tests check the returned flag and also the disk: contents, permissions and the number of
 * entries, since a stray temporary file would show up as a second entry. The fixture names a path
 * two folders deep but creates nothing there, so the first write has to make the parents.
 */
#include "platform/foundation/FileUtils.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FileUtilsTest : public ::testing::Test {
protected:
    testsupport::TempDirectory temp_;
    // Built from temp_, so it must stay declared after it.
    fs::path file_ = temp_.path() / "a" / "b" / "record.json";
};

TEST_F(FileUtilsTest, WritesWholeFileOwnerOnlyCreatingParents) {
    ASSERT_TRUE(platform::writeFileAtomically(file_, "first"));
    // The length is explicit because a C string would stop at the zero byte: six letters, the zero
    // and the x make 8.
    ASSERT_TRUE(platform::writeFileAtomically(file_, std::string_view("second\0x", 8)));
    EXPECT_EQ(platform::readFile(file_), platform::toBytes(std::string_view("second\0x", 8)));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entriesIn(file_.parent_path()), 1u) << "no temporary file is left behind";

    platform::Bytes empty;
    ASSERT_TRUE(platform::writeFileAtomically(file_, empty));
    EXPECT_EQ(platform::readFile(file_), platform::Bytes{});
}

// A write cut short (here by the file-size limit, as a full disk would) must
// leave the old contents and no partial file.
TEST_F(FileUtilsTest, FailedWriteKeepsOldContentsAndLeavesNoTemporary) {
    ASSERT_TRUE(platform::writeFileAtomically(file_, "old contents"));
    // Starts as true so that the check below fails if the lambda did not run. Writing 64 KiB
    // against a limit of 4096 bytes stops partway.
    bool written = true;
    ASSERT_TRUE(testsupport::runWithFileSizeLimit(
        4096, [&] { written = platform::writeFileAtomically(file_, std::string(64 * 1024, 'x')); }));

    EXPECT_FALSE(written);
    EXPECT_EQ(platform::readFile(file_), platform::toBytes("old contents"));
    EXPECT_EQ(entriesIn(file_.parent_path()), 1u);
}

TEST_F(FileUtilsTest, WriteFailsWhereNoFileCanBe) {
    fs::create_directories(temp_.path() / "folder");
    EXPECT_FALSE(platform::writeFileAtomically(temp_.path() / "folder", "x"));
    EXPECT_TRUE(fs::is_directory(temp_.path() / "folder"));
    // One entry means the failed write left no temporary file beside the folder.
    EXPECT_EQ(entriesIn(temp_.path()), 1u);

    ASSERT_TRUE(platform::writeFileAtomically(temp_.path() / "plain", "x"));
    EXPECT_FALSE(platform::writeFileAtomically(temp_.path() / "plain" / "below", "x"));
    EXPECT_FALSE(platform::writeFileAtomically(fs::path(), "x"));
}

TEST_F(FileUtilsTest, ReadAndRemove) {
    EXPECT_EQ(platform::readFile(file_), std::nullopt);
    EXPECT_EQ(platform::readFile(temp_.path()), std::nullopt) << "a folder is not a file";

    ASSERT_TRUE(platform::writeFileAtomically(file_, "x"));
    EXPECT_TRUE(platform::removeFile(file_));
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(platform::removeFile(file_)) << "already gone";
    // The folder is empty by now, so it is refused for being a folder, not for its contents.
    EXPECT_FALSE(platform::removeFile(file_.parent_path()));
    EXPECT_TRUE(fs::exists(file_.parent_path()));
}

TEST_F(FileUtilsTest, ExcludeFromBackupMark) {
    EXPECT_FALSE(platform::setExcludedFromBackup(file_, true)) << "missing file";
    ASSERT_TRUE(platform::writeFileAtomically(file_, "x"));
    ASSERT_TRUE(platform::setExcludedFromBackup(file_, true));
    char probe[4];
    // ENODATA means the file system handles user attributes and this one is just not set. Another
    // error is taken as no support, and then reading the mark back as set is skipped.
    bool supported = ::getxattr(file_.c_str(), "user.probe", probe, sizeof probe) >= 0 || errno == ENODATA;
    if (supported) {
        EXPECT_TRUE(platform::isExcludedFromBackup(file_));
    }
    EXPECT_TRUE(platform::setExcludedFromBackup(file_, false));
    EXPECT_FALSE(platform::isExcludedFromBackup(file_));
    EXPECT_TRUE(platform::setExcludedFromBackup(file_, false)) << "clearing twice is fine";
}

}  // namespace
