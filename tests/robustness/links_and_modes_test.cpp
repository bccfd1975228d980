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
    WriteFile(dir / "real.wma", asf::TypicalFile());
    fs::create_symlink("real.wma", dir / "link.wma");
    Fold(dir / "link.wma");
    EXPECT_TRUE(fs::is_symlink(dir / "link.wma"));
    EXPECT_EQ(fs::read_symlink(dir / "link.wma"), "real.wma");
    EXPECT_EQ(GetText(dir / "real.wma", TEXT("Title")), asf::kFoldedTitle);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.wma", "real.wma"}));
}

// The rewrite path makes its new file beside the target, not beside the link:
// the rename must stay on the target's file system and replace the target.
TEST(SymbolicLink, ARewriteReplacesTheTargetInItsOwnFolder) {
    TempFolder links, targets;
    WriteFile(targets / "real.wma", asf::TypicalFile());
    fs::create_symlink(targets / "real.wma", links / "link.wma");
    ASSERT_EQ(SetText(links / "link.wma", TEXT("Title"), LongTitle()), S_OK);
    EXPECT_TRUE(fs::is_symlink(links / "link.wma"));
    EXPECT_EQ(fs::read_symlink(links / "link.wma"), targets / "real.wma");
    EXPECT_GT(fs::file_size(targets / "real.wma"), asf::TypicalFile().size());
    EXPECT_EQ(GetText(targets / "real.wma", TEXT("Title")), LongTitle());
    EXPECT_EQ(links.Entries(), std::vector<std::string>{"link.wma"});
    EXPECT_EQ(targets.Entries(), std::vector<std::string>{"real.wma"});
}

TEST(SymbolicLink, ALinkToAFifoOrADeviceIsRefusedWithoutBlocking) {
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "to-fifo.wma");
    fs::create_symlink("/dev/zero", dir / "to-zero.wma");
    fs::create_symlink(dir.path(), dir / "to-folder.wma");
    for (const char* name : {"to-fifo.wma", "to-zero.wma", "to-folder.wma"}) {
        EXPECT_EQ(SetText(dir / name, TEXT("Title"), u"x"), WMED_E_NOT_REGULAR_FILE) << name;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST(SymbolicLink, ADanglingLinkIsRefusedAndCreatesNothing) {
    TempFolder dir;
    fs::create_symlink(dir / "absent.wma", dir / "link.wma");
    EXPECT_EQ(SetText(dir / "link.wma", TEXT("Title"), u"x"), WMED_E_CANNOT_READ);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"link.wma"});
}

TEST(HardLinks, TheInPlacePathKeepsBothNamesOnTheSameData) {
    TempFolder dir;
    WriteFile(dir / "a.wma", asf::TypicalFile());
    fs::create_hard_link(dir / "a.wma", dir / "b.wma");
    Fold(dir / "a.wma");
    const struct stat a = Lstat(dir / "a.wma"), b = Lstat(dir / "b.wma");
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(GetText(dir / "b.wma", TEXT("Title")), asf::kFoldedTitle);
}

// Replacing the file by a rename gives the edited name a new inode; the other
// name must then still hold the whole old file, never a part of either.
TEST(HardLinks, ARewriteLeavesTheOtherNameWhole) {
    TempFolder dir;
    const Bytes original = asf::TypicalFile();
    WriteFile(dir / "a.wma", original);
    fs::create_hard_link(dir / "a.wma", dir / "b.wma");
    ASSERT_EQ(SetText(dir / "a.wma", TEXT("Title"), LongTitle()), S_OK);
    EXPECT_EQ(GetText(dir / "a.wma", TEXT("Title")), LongTitle());
    const Bytes other = ReadFile(dir / "b.wma");
    EXPECT_TRUE(other == original || other == ReadFile(dir / "a.wma"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.wma", "b.wma"}));
}

TEST(Permissions, ARewriteKeepsTheFileMode) {
    TempFolder dir;
    WriteFile(dir / "a.wma", asf::TypicalFile());
    ASSERT_EQ(chmod((dir / "a.wma").c_str(), 0640), 0);
    ASSERT_EQ(SetText(dir / "a.wma", TEXT("Title"), LongTitle()), S_OK);
    EXPECT_EQ(Lstat(dir / "a.wma").st_mode & 07777, 0640u);
}

TEST(Permissions, ARewriteKeepsTheOwnerWhenItCanSetIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    TempFolder dir;
    WriteFile(dir / "a.wma", asf::TypicalFile());
    ASSERT_EQ(chown((dir / "a.wma").c_str(), 4321, 4321), 0);
    ASSERT_EQ(SetText(dir / "a.wma", TEXT("Title"), LongTitle()), S_OK);
    const struct stat info = Lstat(dir / "a.wma");
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4321u);
}

} // namespace
