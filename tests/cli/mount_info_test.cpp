// The mounts read out of /proc/self/mountinfo's text.
#include "mount_info.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Points(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> points;
    for (const MountEntry& mount : mounts) points.push_back(mount.point);
    return points;
}

} // namespace

// An escape is a backslash and three octal digits: \040 is a space, \011 a tab, \134 a backslash
// and \012 a newline. The \0 in /odd\0 has too few digits, so it stays as written.
TEST(MountInfo, TakesTheFifthFieldAndUndoesItsEscapes) {
    const char* text =
        "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "35 22 0:31 / /tmp/with\\040space\\011tab rw - tmpfs tmpfs rw\n"
        "36 22 254:0 /music/b.wma /srv/lib/a.wma rw - ext4 /dev/vda rw\n"
        "37 22 0:32 / /back\\134slash\\012line rw - fuse.x x rw\n"
        "38 22 0:33 / /odd\\0 rw - tmpfs tmpfs rw\n"
        "broken line\n"
        "\n"
        "39 22 0:34 / /last rw - tmpfs tmpfs rw";
    const std::vector<MountEntry> mounts = MountsOf(text);
    // Eight lines give six mounts: the broken and the empty line are skipped, and the last one
    // counts though no newline ends it.
    EXPECT_EQ(Points(mounts), (std::vector<std::string>{"/", "/tmp/with space\ttab",
                                                        "/srv/lib/a.wma", "/back\\slash\nline",
                                                        "/odd\\0", "/last"}));
    // The type follows the lone hyphen, since optional fields such as shared:1 may or may not come
    // before it.
    EXPECT_EQ(mounts[3].type, "fuse.x");
    EXPECT_EQ(mounts[0].type, "ext4");
}

TEST(MountInfo, ReadsAnOverlaysLayersWhenTheirPathsAreAbsolute) {
    const char* text =
        "54 32 0:46 / /m rw,relatime shared:5 - overlay ov "
        "rw,lowerdir=/lo\\040w:/lo2,upperdir=/up/data,workdir=/up/work,uuid=on\n"
        "55 32 0:47 / /rel rw - overlay ov rw,lowerdir=lo,upperdir=up/u,workdir=up/w\n"
        "56 32 0:48 / /ro rw - overlay ov ro,lowerdir=/a::/data\n";
    const std::vector<MountEntry> mounts = MountsOf(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].upper, "/up/data");
    EXPECT_EQ(mounts[0].lowers, (std::vector<std::string>{"/lo w", "/lo2"}));
    // Relative layer paths are left out, but the mount itself stays in the list.
    EXPECT_EQ(mounts[1].upper, "");
    EXPECT_EQ(mounts[1].lowers, std::vector<std::string>{});
    EXPECT_EQ(mounts[2].upper, "");
    // A double colon sets off data-only layers, so /a::/data gives /a alone.
    EXPECT_EQ(mounts[2].lowers, std::vector<std::string>{"/a"}); // not the data-only layer
}
