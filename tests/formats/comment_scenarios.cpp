// The save scenarios of the FLAC and Ogg editors.
#include "comment_scenarios.h"

#include <gtest/gtest.h>

#include "comment_builder.h"
#include "comment_session.h"

namespace commenttest {

namespace {

// Builds in-memory FLAC and Ogg files, then writes one to a temporary folder, folds it and saves
// it through a fault layer with no fault armed. The result pairs the saved bytes with the steps
// that Flush alone took. The second literal is split before B because a hex escape would swallow
// that letter as one more digit.
const Fields kWide = {"TITLE=\xEF\xBC\xB4\xEF\xBC\xA9", "ALBUMARTIST=\xEF\xBC\xA1\xE3\x80\x80" "B"};

} // namespace

std::vector<Scenario> Scenarios() {
    std::string notes;
    for (int i = 0; i < 700; ++i) notes.push_back(static_cast<char>('a' + i % 26));
    Fields long_ = kWide;
    long_.push_back("NOTES=" + notes);
    return {
        {"FlacPadding", "a.flac", FlacFile({StreamInfo(), Comment(kWide), Padding(64)}), false},
        {"FlacMovedBlocks", "a.flac", FlacFile({StreamInfo(), Comment(kWide), Picture(300), Padding(8)}), false},
        {"FlacRewrite", "a.flac", FlacFile({StreamInfo(), Comment({"TITLE=\xEF\xBC\xA1"}), Picture(40)}), true},
        {"OggVorbisPages", "a.ogg", OggFile(Codec::Vorbis, CommentList(long_, {1}), 255), false},
        {"Opus", "a.opus", OggFile(Codec::Opus, CommentList(kWide)), false},
    };
}

std::unique_ptr<vorbis::CommentEditor> OpenAndFold(FaultLayer& layer, const std::filesystem::path& path) {
    HRESULT hr;
    auto editor = OpenByContent(layer, path, &hr);
    // A file with nothing to fold gives null, just like one that does not open.
    if (editor && FoldFields(*editor) == 0) editor.reset();
    return editor;
}

CleanSave SaveCleanly(const Scenario& scenario) {
    TempFolder dir;
    WriteFile(dir.File(scenario.file), scenario.original);
    FaultLayer layer;
    auto editor = OpenAndFold(layer, dir.File(scenario.file));
    EXPECT_TRUE(editor);
    if (!editor) return {};
    // Drops the steps of the open.
    layer.Reset();
    EXPECT_EQ(editor->Flush(), S_OK);
    return {ReadFile(dir.File(scenario.file)), layer.steps()};
}

} // namespace commenttest
