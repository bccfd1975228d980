// IWMPendingSave of the FLAC and Ogg editors for a save that writes the file
// anew: the run it describes before Flush, applied to the file's old bytes,
// is exactly the file Flush then writes, with the identity and size of the
// file read; saves in place and no change at all are not described as one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <header_values.h>
#include <pending_save.h>

#include "comment_builder.h"
#include "comment_metadata_editor.h"
#include "fault_layer.h"
#include "pending_faces.h"

namespace commenttest {
namespace {

// The FLAC and Ogg editor over `layer`.
IWMMetadataEditor* NewEditor(wmeditor::FileLayer& layer) {
    IWMMetadataEditor* editor = nullptr;
    EXPECT_EQ(vorbis::CreateCommentMetadataEditor(layer, &editor), S_OK);
    return editor;
}

Bytes Id3Tag() {
    Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    id3.resize(30, 0x55);
    return id3;
}

struct RewriteCase {
    const char* name;
    bool id3;             // an ID3v2 tag before the FLAC marker
    bool blockAfter;      // a block after the comment, which moves
    std::string value;    // UTF-8, the comment's TITLE
    std::u16string fold;  // the same units, fewer bytes
    std::size_t freed;
};

const RewriteCase kRewrites[] = {
    {"OneFreedBlockAfter", false, true, "\xC3\xA9t\xC3\xA9", u"\u00E9te", 1},
    {"TwoFreed", false, false, "\xEF\xBC\xA1", u"A", 2},
    {"TwoFreedId3", true, false, "\xEF\xBC\xA1", u"A", 2},
    {"ThreeFreedId3BlockAfter", true, true, "\xEF\xBC\xA1\xC3\xA9", u"Ae", 3},
};

class FlacRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(FlacRewrite, TheRunGivesTheBytesFlushWrites) {
    const RewriteCase& c = GetParam();
    std::vector<FlacBlock> blocks = {StreamInfo(), Comment({"TITLE=" + c.value, "ARTIST=\xEF\xBC\xA1"})};
    if (c.blockAfter) blocks.push_back(Picture(40));
    const Bytes prefix = c.id3 ? Id3Tag() : Bytes();
    const Bytes original = FlacFile(blocks, prefix);
    TempFolder dir;
    const std::string path = dir.File("a.flac");
    WriteFile(path, original);
    FaultLayer layer;
    PendingFaces faces(NewEditor(layer));
    ASSERT_TRUE(faces.ready());
    ASSERT_EQ(faces.editor->Open(Wide(path).c_str()), S_OK);
    ASSERT_EQ(faces.SetText(0, c.fold), S_OK);

    WMED_FILE_IDENTITY identity{};
    DWORD spans = 7;
    EXPECT_EQ(faces.pending->GetPendingSave(&identity, &spans), WMED_E_UNSUPPORTED);
    WMED_PENDING_REWRITE run{};
    ASSERT_EQ(faces.pending->GetPendingRewrite(&identity, &run), S_OK);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(identity.device, static_cast<std::uint64_t>(info.st_dev));
    EXPECT_EQ(identity.file, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(identity.size, original.size());
    // The run is the head as read, up to the audio frames, which the rewrite
    // keeps as they are; a tag before the marker is in it and is kept too.
    const std::size_t head = original.size() - FlacFrames().size();
    EXPECT_EQ(run.offset, 0u);
    ASSERT_EQ(run.beforeLength, head);
    EXPECT_EQ(Bytes(run.before, run.before + run.beforeLength),
              Bytes(original.begin(), original.begin() + static_cast<long>(head)));
    ASSERT_EQ(run.writtenLength, head - c.freed);
    EXPECT_EQ(Bytes(run.written, run.written + prefix.size() + 4),
              Bytes(original.begin(), original.begin() + static_cast<long>(prefix.size() + 4)));
    const Bytes expected = AppliedRun(original, run);

    layer.Reset();
    ASSERT_EQ(faces.editor->Flush(), S_OK);
    EXPECT_EQ(layer.Count("RenameOver"), 1);
    EXPECT_EQ(ReadFile(path), expected);
    // Saved: nothing is pending any more.
    EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
    EXPECT_EQ(faces.editor->Close(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacRewrite, testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommentPendingRewrite, SavesInPlaceAndNoChangeAreNoRewrite) {
    const Fields fields = {"TITLE=\xEF\xBC\xA1"};
    const struct {
        const char* file;
        Bytes bytes;
    } files[] = {
        {"a.flac", FlacFile({StreamInfo(), Comment(fields), Padding(10)})},
        {"b.flac", FlacFile({StreamInfo(), Comment({"TITLE=\xEF\xBC\xA1\xEF\xBC\xA1"})})}, // a new PADDING block
        {"a.ogg", OggFile(Codec::Vorbis, CommentList(fields, {1}))},
        {"a.opus", OggFile(Codec::Opus, CommentList(fields))},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        TempFolder dir;
        WriteFile(dir.File(file.file), file.bytes);
        FaultLayer layer;
        PendingFaces faces(NewEditor(layer));
        ASSERT_TRUE(faces.ready());
        WMED_FILE_IDENTITY identity{};
        WMED_PENDING_REWRITE run{};
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_NO_FILE);
        ASSERT_EQ(faces.editor->Open(Wide(dir.File(file.file)).c_str()), S_OK);
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
        const std::u16string folded = std::string(file.file) == "b.flac" ? u"AA" : u"A";
        ASSERT_EQ(faces.SetText(0, folded), S_OK);
        DWORD spans = 0;
        ASSERT_EQ(faces.pending->GetPendingSave(&identity, &spans), S_OK);
        EXPECT_GT(spans, 0u);
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
        // Asking for a rewrite leaves the spans as they were described.
        WMED_PENDING_SPAN span{};
        EXPECT_EQ(faces.pending->GetPendingSpan(0, &span), S_OK);
        layer.Reset();
        ASSERT_EQ(faces.editor->Flush(), S_OK);
        EXPECT_EQ(layer.Count("RenameOver"), 0);
        EXPECT_EQ(ReadFile(dir.File(file.file)).size(), file.bytes.size());
    }
}

} // namespace
} // namespace commenttest
