// The mount points read out of /proc/self/mountinfo's text.
#include "mount_info.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(MountPointsOf(text),
              (std::vector<std::string>{"/", "/tmp/with space\ttab", "/srv/lib/a.wma",
                                        "/back\\slash\nline", "/odd\\0", "/last"}));
}
