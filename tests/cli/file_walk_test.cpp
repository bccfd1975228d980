// The walk over a real folder tree: what it lists, in which order, and what it
// leaves out (links to folders, other extensions, a file reached twice).
#include "file_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// What the walk found, as a list.
struct WorkItem {
    fs::path path;
    ItemOrigin origin;
    const char* problem = nullptr;
};

class Collector final : public WalkSink {
public:
    std::vector<WorkItem> items;
    void Found(const FoundFile& file) override {
        items.push_back({fs::path(NativeString(file.path)), file.origin, file.problem});
    }
};

std::vector<WorkItem> CollectWorkItems(const std::vector<fs::path>& roots) {
    Collector collector;
    WalkPaths(roots, collector);
    return collector.items;
}

class FileWalkTest : public testing::Test {
protected:
    TempFolder folder;
    const fs::path root = folder.path();

    void File(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }

    std::vector<std::string> Walk(const std::vector<fs::path>& roots) {
        std::vector<std::string> listed;
        for (const WorkItem& item : CollectWorkItems(roots)) {
            std::string text = item.path.lexically_relative(root).string();
            if (item.path.is_relative()) text = item.path.string();
            text += item.origin == ItemOrigin::Named ? " named" : " found";
            if (item.problem) text += std::string(" (") + item.problem + ")";
            listed.push_back(text);
        }
        return listed;
    }
};

TEST_F(FileWalkTest, ListsMediaFilesDepthFirstInNameOrder) {
    File("lib/b.wma");
    File("lib/A.WMV");
    File("lib/c.Asf");
    File("lib/notes.txt");
    File("lib/song.wma.txt");
    File("lib/wma");
    File("lib/\xE9\x9F\xB3\xE6\xA5\xBD/\xEF\xBC\xA1.wma"); // 音楽/Ａ.wma
    File("lib/a/z.wma");
    fs::create_directories(root / "lib/empty");

    EXPECT_EQ(Walk({root / "lib"}),
              (std::vector<std::string>{"lib/A.WMV found", "lib/a/z.wma found", "lib/b.wma found",
                                        "lib/c.Asf found",
                                        "lib/\xE9\x9F\xB3\xE6\xA5\xBD/\xEF\xBC\xA1.wma found"}));
}

TEST_F(FileWalkTest, FollowsNoLinkToAFolderAndListsAFileOnce) {
    File("lib/x/one.wma");
    File("other/two.wma");
    fs::create_directory_symlink("..", root / "lib/x/loop");        // a loop
    fs::create_directory_symlink(root / "other", root / "lib/link"); // out of the tree
    fs::create_symlink(root / "lib/x/one.wma", root / "lib/alias.wma");
    fs::create_symlink(root / "missing.wma", root / "lib/broken.wma");
    fs::create_hard_link(root / "lib/x/one.wma", root / "lib/x/same.wma");

    // The link comes first in name order, so the file is listed under its name;
    // the file itself and its hard link are the same file and are left out.
    // The link that leads nowhere is said.
    EXPECT_EQ(Walk({root / "lib"}),
              (std::vector<std::string>{"lib/alias.wma found",
                                        "lib/broken.wma found (symbolic link to nothing)"}));
}

TEST_F(FileWalkTest, NamedPathsKeepTheirOrderAndAnyExtension) {
    File("lib/a.wma");
    File("lib/b.wma");
    File("notes.txt");
    EXPECT_EQ(Walk({root / "notes.txt", root / "lib/b.wma", root / "lib", root / "nothing.wma",
                    root / "lib/a.wma", root / "lib"}),
              (std::vector<std::string>{"notes.txt named", "lib/b.wma named", "lib/a.wma found",
                                        "nothing.wma named (no such file or folder)"}));
}

TEST(MediaExtensionTest, AnyLetterCaseOfEveryFoldedFormat) {
    for (const char* name : {"a.wma", "a.WMA", "b.wMv", "c.ASF", ".wma", "dir.x/a.asf", "a.mp3",
                             "b.FLAC", "c.Flac", "d.ogg", "e.OGA", "f.Opus", "g.m4a", "g.M4A", "h.m4b",
                             "i.Mp4"})
        EXPECT_TRUE(HasMediaExtension(name)) << name;
    for (const char* name : {"a.wm", "a.wmaa", "a.mp", "a.flacc", "awma", "a.asf.bak", "wma",
                             "a.\xC3\xA1sf", "mp3", "a.mp3/x", "a.og", "a.opu", "a.oggg", "flac",
                             "a.m4", "a.m4v", "a.mov", "a.m4p", "a.mp4a"})
        EXPECT_FALSE(HasMediaExtension(name)) << name;
}

} // namespace

TEST_F(FileWalkTest, SaysWhyALinkOrAFolderCannotBeRead) {
    File("lib/a.wma");
    fs::create_symlink(root / "lib/loop2.wma", root / "lib/loop1.wma");
    fs::create_symlink(root / "lib/loop1.wma", root / "lib/loop2.wma");
    EXPECT_EQ(Walk({root / "lib/loop1.wma", root / "lib"}),
              (std::vector<std::string>{
                  "lib/loop1.wma named (cannot be read: symbolic link loop)", "lib/a.wma found",
                  "lib/loop1.wma found (cannot be read: symbolic link loop)",
                  "lib/loop2.wma found (cannot be read: symbolic link loop)"}));
}

TEST_F(FileWalkTest, HardLinksInOneFolderAreOneFileAtTheFirstName) {
    // Hard links share the number the listing gives: the first name in the
    // walk's order is listed, whatever order the folder holds them in.
    File("lib/m.wma");
    fs::create_hard_link(root / "lib/m.wma", root / "lib/c.wma");
    fs::create_hard_link(root / "lib/m.wma", root / "lib/x.wma");
    File("lib/d.wma");
    EXPECT_EQ(Walk({root / "lib"}), (std::vector<std::string>{"lib/c.wma found", "lib/d.wma found"}));
}
