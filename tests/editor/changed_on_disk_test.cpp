// A file that changed between Open and Flush is not written.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "asf_builder.h"
#include "editor_harness.h"

namespace editortest {
namespace {

using namespace asf;

struct Change {
    const char* what;
    std::function<void(const std::string& path, const TempFolder& folder, const Bytes& original)>
        make;
    bool lengthOnly = false;
};

struct Size {
    const char* what;
    std::size_t mediaBytes;
};

struct Edit {
    const char* what;
    std::u16string title;
    bool sameLength;
};

Bytes Original(std::size_t mediaBytes) {
    return SimpleFile({ContentDescription(Utf16(u"\uFF34itle")), UnknownObject(60)}, mediaBytes);
}

TEST(ChangedOnDisk, NothingIsWrittenOverAFileThatChangedSinceOpen) {
    const std::size_t unknown = FindTopLevel(Original(0), kUnknownGuid);
    const Change changes[] = {
        {"a header byte",
         [=](const std::string& path, const TempFolder&, const Bytes& original) {
             Bytes b = original;
             b[unknown + 30] ^= 0xFF;
             WriteFile(path, b);
         }},
        {"the length",
         [](const std::string& path, const TempFolder&, const Bytes& original) {
             Bytes b = original;
             b.push_back(0);
             WriteFile(path, b);
         },
         true},
        {"replaced by a copy with the same bytes",
         [](const std::string& path, const TempFolder& folder, const Bytes& original) {
             WriteFile(folder.File("copy"), original);
             ASSERT_EQ(rename(folder.File("copy").c_str(), path.c_str()), 0);
         }},
        {"removed",
         [](const std::string& path, const TempFolder&, const Bytes&) { ::unlink(path.c_str()); }},
    };
    // Under a page, Open's one read gives the file's length. Over one, the
    // length and the identity come from the handle Open left open, at the
    // first change of the layout or at Flush.
    const Size sizes[] = {{"under a page", 200}, {"over a page", 8000}};
    const Edit edits[] = {{"same length", u"Title", true},
                          {"longer", u"A much longer title", false}};
    for (const Size& size : sizes) {
        const Bytes original = Original(size.mediaBytes);
        for (const Edit& e : edits) {
            for (const Change& c : changes) {
                // A file over a page whose length alone changed after Open
                // is not refused by a save that keeps every length: that
                // save writes only header bytes, which it checks first.
                if (c.lengthOnly && size.mediaBytes > 4096 && e.sameLength) continue;
                SCOPED_TRACE(std::string(size.what) + ", " + e.what + ", " + c.what);
                TempFolder folder;
                const std::string path = folder.File("a.wma");
                WriteFile(path, original);
                EditorHarness h;
                ASSERT_EQ(h.Open(path), S_OK);
                ASSERT_EQ(h.SetText(u"Title", e.title), S_OK);
                c.make(path, folder, original);
                const bool exists = access(path.c_str(), F_OK) == 0;
                const Bytes changed = exists ? ReadFile(path) : Bytes{};
                EXPECT_EQ(h.Flush(), WMED_E_CHANGED_ON_DISK);
                if (exists) {
                    EXPECT_EQ(ReadFile(path), changed);
                }
                EXPECT_EQ(folder.Names().size(), exists ? 1u : 0u);
            }
        }
    }
}

TEST(ChangedOnDisk, ALengthChangeAloneOverAPageKeepsTheNewBytesAndTakesTheFold) {
    const Bytes original = Original(8000);
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    WriteFile(path, original);
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
    Bytes grown = original;
    grown.push_back(0x5A);
    WriteFile(path, grown);
    EXPECT_EQ(h.Flush(), S_OK);
    h.Close();

    const Bytes now = ReadFile(path);
    ASSERT_EQ(now.size(), grown.size());
    const std::size_t header = static_cast<std::size_t>(HeaderSize(original));
    EXPECT_TRUE(std::equal(now.begin() + header, now.end(), grown.begin() + header));
    EXPECT_NE(now, grown);
    EXPECT_EQ(ReadBack(path, u"Title").Text(), std::u16string(u"Title"));
}

} // namespace
} // namespace editortest
