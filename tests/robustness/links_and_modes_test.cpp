// Files that are not plain single-name files: symbolic links (to a file, to a
// FIFO, to a device, dangling), a file with two hard links, and the
// permissions of a file that the rewrite path replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "asf_builder.h"
#include "attribute_pass.h"
#include "editor_harness.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct stat Lstat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

void Fold(const fs::path& path) {
    IWMMetadataEditor* editor = nullptr;
    ASSERT_TRUE(SUCCEEDED(WMCreateEditor(&editor)));
    ConvertFileTags(editor, Wide(path).c_str());
    editor->Release();
}

TEST(SymbolicLink, TheTargetIsFoldedInPlaceAndTheLinkStaysALink) {
    TempFolder dir;
    WriteFile(dir.File("real.wma"), asf::TypicalFile());
    fs::create_symlink("real.wma", dir.File("link.wma"));
    Fold(dir.File("link.wma"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.wma")));
    EXPECT_EQ(fs::read_symlink(dir.File("link.wma")), "real.wma");
    EXPECT_EQ(ReadBack(dir.File("real.wma"), TEXT("Title")).Text(), asf::kFoldedTitle);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.wma", "real.wma"}));
}

// The rewrite path makes its new file beside the target, not beside the link:
// the rename must stay on the target's file system and replace the target.
TEST(SymbolicLink, ARewriteReplacesTheTargetInItsOwnFolder) {
    TempFolder links, targets;
    WriteFile(targets.File("real.wma"), asf::TypicalFile());
    fs::create_symlink(targets.File("real.wma"), links.File("link.wma"));
    ASSERT_EQ(SetText(links.File("link.wma"), TEXT("Title"), LongTitle()), S_OK);
    EXPECT_TRUE(fs::is_symlink(links.File("link.wma")));
    EXPECT_EQ(fs::read_symlink(links.File("link.wma")), targets.File("real.wma"));
    EXPECT_GT(fs::file_size(targets.File("real.wma")), asf::TypicalFile().size());
    EXPECT_EQ(ReadBack(targets.File("real.wma"), TEXT("Title")).Text(), LongTitle());
    EXPECT_EQ(links.Names(), std::vector<std::string>{"link.wma"});
    EXPECT_EQ(targets.Names(), std::vector<std::string>{"real.wma"});
}

TEST(SymbolicLink, ALinkToAFifoOrADeviceIsRefusedWithoutBlocking) {
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir.File("fifo")).c_str(), 0600), 0);
    fs::create_symlink(dir.File("fifo"), dir.File("to-fifo.wma"));
    fs::create_symlink("/dev/zero", dir.File("to-zero.wma"));
    fs::create_symlink(dir.path(), dir.File("to-folder.wma"));
    for (const char* name : {"to-fifo.wma", "to-zero.wma", "to-folder.wma"}) {
        EXPECT_EQ(SetText(dir.File(name), TEXT("Title"), u"x"), WMED_E_NOT_REGULAR_FILE) << name;
        EXPECT_TRUE(fs::is_symlink(dir.File(name))) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
}

TEST(SymbolicLink, ADanglingLinkIsRefusedAndCreatesNothing) {
    TempFolder dir;
    fs::create_symlink(dir.File("absent.wma"), dir.File("link.wma"));
    EXPECT_EQ(SetText(dir.File("link.wma"), TEXT("Title"), u"x"), WMED_E_CANNOT_READ);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"link.wma"});
}

TEST(HardLinks, TheInPlacePathKeepsBothNamesOnTheSameData) {
    TempFolder dir;
    WriteFile(dir.File("a.wma"), asf::TypicalFile());
    fs::create_hard_link(dir.File("a.wma"), dir.File("b.wma"));
    Fold(dir.File("a.wma"));
    const struct stat a = Lstat(dir.File("a.wma")), b = Lstat(dir.File("b.wma"));
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(ReadBack(dir.File("b.wma"), TEXT("Title")).Text(), asf::kFoldedTitle);
}

// Replacing the file by a rename gives the edited name a new inode; the other
// name must then still hold the whole old file, never a part of either.
TEST(HardLinks, ARewriteLeavesTheOtherNameWhole) {
    TempFolder dir;
    const Bytes original = asf::TypicalFile();
    WriteFile(dir.File("a.wma"), original);
    fs::create_hard_link(dir.File("a.wma"), dir.File("b.wma"));
    ASSERT_EQ(SetText(dir.File("a.wma"), TEXT("Title"), LongTitle()), S_OK);
    EXPECT_EQ(ReadBack(dir.File("a.wma"), TEXT("Title")).Text(), LongTitle());
    const Bytes other = ReadFile(dir.File("b.wma"));
    EXPECT_TRUE(other == original || other == ReadFile(dir.File("a.wma")));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.wma", "b.wma"}));
}

TEST(Permissions, ARewriteKeepsTheFileMode) {
    TempFolder dir;
    WriteFile(dir.File("a.wma"), asf::TypicalFile());
    ASSERT_EQ(chmod((dir.File("a.wma")).c_str(), 0640), 0);
    ASSERT_EQ(SetText(dir.File("a.wma"), TEXT("Title"), LongTitle()), S_OK);
    EXPECT_EQ(Lstat(dir.File("a.wma")).st_mode & 07777, 0640u);
}

TEST(Permissions, ARewriteKeepsTheOwnerWhenItCanSetIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    TempFolder dir;
    WriteFile(dir.File("a.wma"), asf::TypicalFile());
    ASSERT_EQ(chown((dir.File("a.wma")).c_str(), 4321, 4321), 0);
    ASSERT_EQ(SetText(dir.File("a.wma"), TEXT("Title"), LongTitle()), S_OK);
    const struct stat info = Lstat(dir.File("a.wma"));
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4321u);
}

} // namespace
