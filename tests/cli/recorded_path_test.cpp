// The journal's paths: a relative path joined to the run's folder without a
// look at the file system, an absolute one kept as given.
#include <gtest/gtest.h>

#include "recorded_path.h"

namespace {

TEST(RecordedPath, RelativePathsAreJoinedToTheFolderAsWritten) {
    const struct {
        const char* folder;
        const char* path;
        const char* recorded;
    } cases[] = {
        {"/home/me", "song.wma", "/home/me/song.wma"},
        {"/home/me", "./Music/a.wma", "/home/me/Music/a.wma"},
        {"/home/me", "././Music//./a.wma", "/home/me/Music/a.wma"},
        {"/home/me/", "Music/a.wma", "/home/me/Music/a.wma"},
        {"/", "a.wma", "/a.wma"},
        // ".." means a folder up from where a link leads: kept.
        {"/home/me", "../you/a.wma", "/home/me/../you/a.wma"},
        {"/home/me", "link/../a.wma", "/home/me/link/../a.wma"},
        // Names that only begin with a dot are names.
        {"/home/me", ".../.a.wma", "/home/me/.../.a.wma"},
        {"/home/me", "\xff\xfe/\x01.wma", "/home/me/\xff\xfe/\x01.wma"},
        // A folder stays one.
        {"/home/me", ".", "/home/me"},
        {"/home/me", "Music/", "/home/me/Music/"},
        {"/home/me", "Music/.", "/home/me/Music/"},
        // Absolute: as given, every piece.
        {"/home/me", "/srv/./x/../a.wma", "/srv/./x/../a.wma"},
        {"/home/me", "//srv/a.wma", "//srv/a.wma"},
        // No folder known: as given.
        {"", "./a.wma", "./a.wma"},
        {"/home/me", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        const RunFolder folder{NativeString(c.folder)};
        EXPECT_EQ(folder.Absolute(c.path), c.recorded);
        // The storage of a path before is replaced, not added to.
        NativeString out = "stale";
        folder.Absolute(c.path, &out);
        EXPECT_EQ(out, c.recorded);
    }
}

} // namespace
