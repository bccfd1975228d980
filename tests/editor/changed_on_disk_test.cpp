// A file that changed between Open and Flush is not written.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <functional>

#include "asf_builder.h"
#include "editor_harness.h"

namespace editortest {
namespace {

using namespace asf;

struct Change {
    const char* what;
    std::function<void(const std::string& path, const TempFolder& folder)> make;
};

TEST(ChangedOnDisk, NothingIsWrittenOverAFileThatChangedSinceOpen) {
    const Bytes original = SimpleFile({ContentDescription(Utf16(u"\uFF34itle")), UnknownObject(60)});
    const std::size_t unknown = FindTopLevel(original, kUnknownGuid);
    const Change changes[] = {
        {"a header byte",
         [=](const std::string& path, const TempFolder&) {
             Bytes b = original;
             b[unknown + 30] ^= 0xFF;
             WriteFile(path, b);
         }},
        {"the length",
         [=](const std::string& path, const TempFolder&) {
             Bytes b = original;
             b.push_back(0);
             WriteFile(path, b);
         }},
        {"replaced by a copy with the same bytes",
         [=](const std::string& path, const TempFolder& folder) {
             WriteFile(folder.File("copy"), original);
             ASSERT_EQ(rename(folder.File("copy").c_str(), path.c_str()), 0);
         }},
        {"removed", [](const std::string& path, const TempFolder&) { ::unlink(path.c_str()); }},
    };
    struct Edit {
        const char* what;
        std::u16string title;
    };
    const Edit edits[] = {{"same length", u"Title"}, {"longer", u"A much longer title"}};
    for (const Edit& e : edits) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(e.what) + ", " + c.what);
            TempFolder folder;
            const std::string path = folder.File("a.wma");
            WriteFile(path, original);
            EditorHarness h;
            ASSERT_EQ(h.Open(path), S_OK);
            ASSERT_EQ(h.SetText(u"Title", e.title), S_OK);
            c.make(path, folder);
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

} // namespace
} // namespace editortest
