// IWMPendingSave of the MP4 editor for a save that writes the file anew: the
// run it describes before Flush lies in moov, and applied to the file's old
// bytes it is exactly the file Flush then writes (the media data moved only
// by moov's change of size, the chunk offsets corrected in the new moov),
// with the identity and size of the file read; saves in place and no change
// at all are not described as one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <header_values.h>
#include <pending_save.h>

#include "fault_layer.h"
#include "metadata_editor.h"
#include "mp4_builder.h"
#include "mp4_metadata_editor.h"
#include "pending_faces.h"
#include "temp_folder.h"

namespace {

using mp4test::Data;
using mp4test::Item;
using mp4test::Layout;
using mp4test::Text;

// The MP4 editor over `layer`.
IWMMetadataEditor* NewEditor(wmeditor::FileLayer& layer) {
    IWMMetadataEditor* editor = nullptr;
    EXPECT_EQ(mp4::CreateMp4MetadataEditor(layer, &editor), S_OK);
    return editor;
}

HRESULT SetTitle(PendingFaces& faces, const std::u16string& text) {
    DWORD index = 0;
    const HRESULT hr = faces.values->FindValue(0, u"Title", &index);
    return FAILED(hr) ? hr : faces.SetText(index, text);
}

// Where the top-level atom of `type` lies: [first, second).
std::pair<std::uint64_t, std::uint64_t> TopAtom(const Bytes& file, const char* type) {
    std::uint64_t at = 0;
    while (at + 8 <= file.size()) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | file[at + i];
        if (size == 1)
            for (int i = 8; i < 16; ++i) size = size << 8 | file[at + i];
        if (size < 8) break;
        if (std::equal(type, type + 4, file.begin() + static_cast<long>(at + 4))) return {at, at + size};
        at += size;
    }
    return {0, 0};
}

std::vector<mp4test::Bytes> Items(const std::string& title) {
    return {Item("\xA9nam", {Data(1, Text(title))}), Item("\xA9" "ART", {Data(1, Text("\xEF\xBC\xA1"))}),
            Item("covr", {Data(13, mp4test::Bytes(20, 0xFF))})};
}

struct RewriteCase {
    const char* name;
    bool moovFirst, co64;
};

const RewriteCase kRewrites[] = {
    {"MoovLast", false, false},
    {"MoovFirst", true, false},
    {"MoovFirstCo64", true, true},
};

class Mp4Rewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(Mp4Rewrite, TheRunGivesTheBytesFlushWrites) {
    const RewriteCase& c = GetParam();
    Layout layout;
    layout.moovFirst = c.moovFirst;
    layout.co64 = c.co64;
    // Ｔ to T frees 2 bytes: no free atom, and too few for a new one.
    const Bytes original = mp4test::BuildFile(layout, Items("\xEF\xBC\xB4"));
    TempFolder dir;
    const std::string path = dir.File("a.m4a");
    WriteFile(path, original);
    FaultLayer layer;
    PendingFaces faces(NewEditor(layer));
    ASSERT_TRUE(faces.ready());
    ASSERT_EQ(faces.editor->Open(Wide(path).c_str()), S_OK);
    ASSERT_EQ(SetTitle(faces, u"T"), S_OK);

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
    // The run is the old moov as read and the new one.
    const auto moov = TopAtom(original, "moov");
    EXPECT_EQ(run.offset, moov.first);
    ASSERT_EQ(run.beforeLength, moov.second - moov.first);
    EXPECT_EQ(Bytes(run.before, run.before + run.beforeLength),
              Bytes(original.begin() + static_cast<long>(moov.first),
                    original.begin() + static_cast<long>(moov.second)));
    EXPECT_EQ(run.writtenLength + 2, run.beforeLength);
    const Bytes expected = AppliedRun(original, run);

    layer.Reset();
    ASSERT_EQ(faces.editor->Flush(), S_OK);
    EXPECT_EQ(layer.Count("RenameOver"), 1);
    const Bytes saved = ReadFile(path);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(mp4test::Chunks(saved), mp4test::Chunks(original)) << "the media moved";
    EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
    EXPECT_EQ(faces.editor->Close(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Mp4, Mp4Rewrite, testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp4PendingRewrite, SavesInPlaceAndNoChangeAreNoRewrite) {
    Layout afterIlst, afterMoov;
    afterIlst.freeAfterIlst = 100;
    afterMoov.freeAfterMoov = 8;
    afterMoov.moovFirst = true;
    const struct {
        const char* name;
        Layout layout;
    } files[] = {{"FreeAfterIlst", afterIlst}, {"FreeAfterMoov", afterMoov}, {"NewFreeAtom", Layout()}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // ＴＩＴＬＥ frees 10 bytes: room for a new free atom where there is none.
        const Bytes original = mp4test::BuildFile(
            file.layout, Items("\xEF\xBC\xB4\xEF\xBC\xA9\xEF\xBC\xB4\xEF\xBC\xAC\xEF\xBC\xA5"));
        TempFolder dir;
        const std::string path = dir.File("a.m4a");
        WriteFile(path, original);
        FaultLayer layer;
        PendingFaces faces(NewEditor(layer));
        ASSERT_TRUE(faces.ready());
        WMED_FILE_IDENTITY identity{};
        WMED_PENDING_REWRITE run{};
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_NO_FILE);
        ASSERT_EQ(faces.editor->Open(Wide(path).c_str()), S_OK);
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
        ASSERT_EQ(SetTitle(faces, u"TITLE"), S_OK);
        DWORD spans = 0;
        ASSERT_EQ(faces.pending->GetPendingSave(&identity, &spans), S_OK);
        EXPECT_EQ(spans, 1u);
        EXPECT_EQ(faces.pending->GetPendingRewrite(&identity, &run), WMED_E_UNSUPPORTED);
        // Asking for a rewrite leaves the span as it was described.
        WMED_PENDING_SPAN span{};
        EXPECT_EQ(faces.pending->GetPendingSpan(0, &span), S_OK);
        layer.Reset();
        ASSERT_EQ(faces.editor->Flush(), S_OK);
        EXPECT_EQ(layer.Count("RenameOver"), 0);
        EXPECT_EQ(ReadFile(path).size(), original.size());
    }
}

} // namespace
