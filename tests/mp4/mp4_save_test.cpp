// The MP4 editor's saves, one case per place a change of size can go: a free
// atom beside the ilst (after or before it), a new one when 8 bytes or more
// are freed, a free atom in udta, in moov, or beside moov at the top level;
// else a rewrite with the chunk offsets moved, or no save at all where a
// rewrite cannot keep the file right. After each save: the size kept wherever
// there was room, the media at the chunk offsets unchanged, the bytes outside
// the one written span unchanged, the folded values read back, the others as
// they were, and a second fold finds nothing to do.
#include <gtest/gtest.h>

#include <algorithm>

#include <header_values.h>
#include <pending_save.h>

#include "fault_layer.h"
#include "metadata_editor.h"
#include "mp4_builder.h"
#include "mp4_metadata_editor.h"
#include "mp4_session.h"

namespace {

using mp4::SaveKind;
using mp4test::Data;
using mp4test::Item;
using mp4test::Layout;
using mp4test::Text;

// Ｔ (2 bytes freed by the fold), ＴＩＴＬＥ　１ (12).
const std::string kShort = "\xEF\xBC\xB4";
const std::string kLong = "\xEF\xBC\xB4\xEF\xBC\xA9\xEF\xBC\xB4\xEF\xBC\xAC\xEF\xBC\xA5\xE3\x80\x80\xEF\xBC\x91";

std::vector<mp4test::Bytes> Items(const std::string& title) {
    return {Item("\xA9nam", {Data(1, Text(title))}),
            Item("\xA9" "ART", {Data(1, Text("\xEF\xBC\xA1"))}), // the artist: not folded
            Item("\xA9too", {Data(1, Text("Lavf"))}),
            Item("covr", {Data(13, mp4test::Bytes(20, 0xFF))})};
}

struct SaveCase {
    const char* name;
    Layout layout;
    std::string title;
    SaveKind kind;
};

Layout With(void (*set)(Layout&)) {
    Layout layout;
    set(layout);
    return layout;
}

const SaveCase kCases[] = {
    {"FreeAfterIlst", With([](Layout& l) { l.freeAfterIlst = 100; }), kLong, SaveKind::InPlace},
    {"FreeBeforeIlst", With([](Layout& l) { l.freeBeforeIlst = 100; }), kLong, SaveKind::InPlace},
    {"SmallFreeAfterIlst", With([](Layout& l) { l.freeAfterIlst = 8; }), kShort, SaveKind::InPlace},
    {"NewFreeAtom", With([](Layout&) {}), kLong, SaveKind::InPlace},
    {"NewFreeAtomMoovFirst", With([](Layout& l) { l.moovFirst = true; }), kLong, SaveKind::InPlace},
    {"QuickTimeMeta", With([](Layout& l) { l.quickTimeMeta = true; }), kLong, SaveKind::InPlace},
    {"FreeInUdta", With([](Layout& l) { l.freeInUdta = 16; }), kShort, SaveKind::InPlace},
    {"FreeInMoov", With([](Layout& l) { l.freeInMoov = 16; l.moovFirst = true; }), kShort, SaveKind::InPlace},
    {"FreeAfterMoov", With([](Layout& l) { l.freeAfterMoov = 8; l.moovFirst = true; }), kShort, SaveKind::InPlace},
    {"FreeBeforeMoov", With([](Layout& l) { l.freeBeforeMoov = 8; }), kShort, SaveKind::InPlace},
    {"FragmentedWithRoom", With([](Layout& l) { l.fragmented = true; l.moovFirst = true; }), kLong, SaveKind::InPlace},
    {"RewriteMoovLast", With([](Layout&) {}), kShort, SaveKind::Rewrite},
    {"RewriteMoovFirst", With([](Layout& l) { l.moovFirst = true; }), kShort, SaveKind::Rewrite},
    {"RewriteMoovFirstCo64", With([](Layout& l) { l.moovFirst = true; l.co64 = true; }), kShort, SaveKind::Rewrite},
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// What the editor's IWMPendingSave says a fold of the title to `folded` will
// write: its one span in place, or (for a rewrite) no span, and the size of
// the file it checks.
struct Described {
    HRESULT result = E_FAIL;
    std::uint64_t size = 0;
    DWORD spans = 0;
    std::uint64_t offset = 0;
    mp4test::Bytes before, written;
};

Described DescribeFold(const std::string& path, const std::u16string& folded) {
    Described out;
    IWMMetadataEditor* editor = nullptr;
    EXPECT_EQ(mp4::CreateMp4MetadataEditor(wmeditor::DefaultFileLayer(), &editor), S_OK);
    IWMHeaderValues* values = nullptr;
    IWMPendingSave* pending = nullptr;
    EXPECT_EQ(editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)), S_OK);
    EXPECT_EQ(editor->QueryInterface(IID_IWMPendingSave, reinterpret_cast<void**>(&pending)), S_OK);
    DWORD index = 0;
    WMED_FILE_IDENTITY identity{};
    if (editor->Open(Wide(path).c_str()) == S_OK && values->FindValue(0, u"Title", &index) == S_OK &&
        values->SetTextValue(index, reinterpret_cast<const BYTE*>(folded.c_str()),
                             static_cast<DWORD>((folded.size() + 1) * 2)) == S_OK) {
        out.result = pending->GetPendingSave(&identity, &out.spans);
        WMED_PENDING_SPAN span{};
        if (out.result == S_OK && out.spans == 1 && pending->GetPendingSpan(0, &span) == S_OK) {
            out.offset = span.offset;
            out.before.assign(span.before, span.before + span.length);
            out.written.assign(span.written, span.written + span.length);
        }
        WMED_PENDING_REWRITE rewrite{};
        if (out.result == WMED_E_UNSUPPORTED) {
            EXPECT_EQ(pending->GetPendingRewrite(&identity, &rewrite), S_OK);
        }
        out.size = identity.size;
    }
    pending->Release();
    values->Release();
    editor->Release();
    return out;
}

class SavePath : public testing::TestWithParam<SaveCase> {};

TEST_P(SavePath, KeepsEverythingButTheFoldedValues) {
    const SaveCase& c = GetParam();
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    const mp4test::Bytes original = mp4test::BuildFile(c.layout, Items(c.title));
    WriteFile(path, original);

    FaultLayer layer;
    mp4::Mp4Editor editor(layer);
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    const std::vector<std::string> before = mp4test::ValueTexts(editor);
    ASSERT_EQ(mp4test::FoldValues(editor), 1);
    const mp4::SavePlan* plan = nullptr;
    ASSERT_EQ(editor.Plan(&plan), S_OK);
    ASSERT_EQ(plan->kind, c.kind);
    const mp4::SavePlan kept = *plan;
    // The journal's view of the same save, through the editor's interface.
    const Described described = DescribeFold(path, c.title == kShort ? u"T" : u"TITLE 1");
    if (c.kind == SaveKind::InPlace) {
        EXPECT_EQ(described.result, S_OK);
        ASSERT_EQ(described.spans, 1u);
        EXPECT_EQ(described.offset, kept.offset);
        EXPECT_EQ(described.before, kept.before);
        EXPECT_EQ(described.written, kept.written);
        ASSERT_LE(described.offset + described.before.size(), original.size());
        EXPECT_TRUE(std::equal(described.before.begin(), described.before.end(),
                               original.begin() + static_cast<std::ptrdiff_t>(described.offset)))
            << "the span's old bytes are not the file's";
    } else {
        EXPECT_EQ(described.result, WMED_E_UNSUPPORTED);
        EXPECT_EQ(described.spans, 0u);
    }
    EXPECT_EQ(described.size, original.size());
    layer.Reset();
    ASSERT_EQ(editor.Flush(), S_OK);
    const mp4test::Bytes saved = ReadFile(path);

    EXPECT_EQ(mp4test::Chunks(saved), mp4test::Chunks(original)) << "the media moved";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.m4a"});
    if (c.kind == SaveKind::InPlace) {
        EXPECT_EQ(saved.size(), original.size());
        EXPECT_EQ(layer.Count("WriteAt"), 1);
        EXPECT_EQ(layer.Count("OpenWrite"), 1);
        ASSERT_LE(kept.offset + kept.written.size(), saved.size());
        for (std::size_t i = 0; i < saved.size(); ++i) {
            const bool inside = i >= kept.offset && i < kept.offset + kept.written.size();
            if (!inside) ASSERT_EQ(saved[i], original[i]) << "outside the span, at " << i;
            else ASSERT_EQ(saved[i], kept.written[i - kept.offset]);
        }
        // The span starts and ends with a changed byte.
        EXPECT_NE(kept.before.front(), kept.written.front());
        EXPECT_NE(kept.before.back(), kept.written.back());
    } else {
        EXPECT_EQ(saved.size() + 2, original.size());
        EXPECT_EQ(layer.Count("RenameOver"), 1);
    }

    // The values read back: the title folded, the rest as they were.
    mp4::Mp4Editor reader;
    ASSERT_EQ(reader.Open(Wide(path).c_str()), S_OK);
    std::vector<std::string> after = mp4test::ValueTexts(reader);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], c.title == kShort ? "\xA9nam=T" : "\xA9nam=TITLE 1");
    for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(mp4test::FoldValues(reader), 0);
    // The editor is ready for another edit: a second Flush writes nothing.
    layer.Reset();
    EXPECT_EQ(editor.Flush(), S_OK);
    EXPECT_EQ(layer.Count("OpenWrite"), 0);
}

INSTANTIATE_TEST_SUITE_P(Mp4, SavePath, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp4Save, FragmentedFileWithNoRoomIsLeftAsItIs) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    Layout layout;
    layout.fragmented = layout.moovFirst = true;
    const mp4test::Bytes original = mp4test::BuildFile(layout, Items(kShort));
    WriteFile(path, original);
    mp4::Mp4Editor editor;
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    ASSERT_EQ(mp4test::FoldValues(editor), 1);
    EXPECT_EQ(editor.Plan(nullptr), WMED_E_UNSUPPORTED);
    EXPECT_EQ(editor.Flush(), WMED_E_UNSUPPORTED);
    EXPECT_EQ(ReadFile(path), original);
}

TEST(Mp4Save, NothingChangedWritesNothing) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    const mp4test::Bytes original = mp4test::BuildFile(Layout(), Items("TITLE"));
    WriteFile(path, original);
    FaultLayer layer;
    mp4::Mp4Editor editor(layer);
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    EXPECT_EQ(mp4test::FoldValues(editor), 0);
    // Setting a value to what it is is no change either.
    const WCHAR same[] = u"TITLE";
    ASSERT_EQ(editor.SetText(0, same, 5), S_OK);
    const mp4::SavePlan* plan = nullptr;
    ASSERT_EQ(editor.Plan(&plan), S_OK);
    EXPECT_EQ(plan->kind, SaveKind::Nothing);
    ASSERT_EQ(editor.Flush(), S_OK);
    EXPECT_EQ(layer.Count("OpenWrite"), 0);
    EXPECT_EQ(ReadFile(path), original);
}

TEST(Mp4Save, GrowthTakesRoomFromAFreeAtomOrRewrites) {
    const WCHAR longer[] = u"A much longer title than before";
    for (const bool room : {true, false}) {
        TempFolder dir;
        const auto path = dir.File("a.m4a");
        Layout layout;
        layout.moovFirst = true;
        layout.freeAfterIlst = room ? 64 : 0;
        const mp4test::Bytes original = mp4test::BuildFile(layout, Items("T"));
        WriteFile(path, original);
        mp4::Mp4Editor editor;
        ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
        ASSERT_EQ(editor.SetText(0, longer, sizeof longer / 2 - 1), S_OK);
        const mp4::SavePlan* plan = nullptr;
        ASSERT_EQ(editor.Plan(&plan), S_OK);
        EXPECT_EQ(plan->kind, room ? SaveKind::InPlace : SaveKind::Rewrite);
        ASSERT_EQ(editor.Flush(), S_OK);
        const mp4test::Bytes saved = ReadFile(path);
        EXPECT_EQ(saved.size(), original.size() + (room ? 0 : 30));
        EXPECT_EQ(mp4test::Chunks(saved), mp4test::Chunks(original));
        mp4::Mp4Editor reader;
        ASSERT_EQ(reader.Open(Wide(path).c_str()), S_OK);
        mp4::Text text;
        ASSERT_EQ(reader.GetText(0, &text), S_OK);
        EXPECT_EQ(text, mp4::Text(longer));
    }
}

} // namespace
