// One file through FoldFile with the real editor: what its result says, with
// and without lines (-q), for both passes.
#include "fold_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "asf_builder.h"
#include "temp_folder.h"

namespace {

using namespace asf;

// A byte-array title (left as it is) beside a full-width album title.
Bytes LeftAndFolded() {
    return SimpleFile({ExtendedContent({{u"Title", kBytes, Bytes(8, 0x41)},
                                        {u"WM/AlbumTitle", kString, Utf16(u"\uFF21")}})});
}

TEST(FoldFileTest, ATagLeftCountsAlsoWithoutItsLine) {
    TempFolder folder;
    const std::filesystem::path path = folder.File("a.wma");
    WriteFile(path, LeftAndFolded());
    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(WMCreateEditor(&editor), S_OK);
    CopySelection everyCopy;
    everyCopy.Make({}, true);
    auto buffers = std::make_unique<WorkerBuffers>();
    const CopySelection* const passes[] = {nullptr, &everyCopy};
    for (const CopySelection* selection : passes) {
        for (bool describe : {true, false}) {
            SCOPED_TRACE(std::string(selection ? "every copy" : "dialog") +
                         (describe ? ", described" : ", quiet"));
            FileResult result;
            FoldSettings settings;
            settings.mode = PassMode::Preview;
            settings.describeChanges = describe;
            settings.selection = selection;
            FoldFile(editor, {path.native(), ItemOrigin::Named}, settings, buffers.get(), &result);
            EXPECT_EQ(result.outcome, FileOutcome::Changed);
            EXPECT_TRUE(result.tagsLeft);
            EXPECT_EQ(result.left.empty(), !describe);
            EXPECT_EQ(result.line.empty(), !describe);
        }
    }
    editor->Release();
}

} // namespace
