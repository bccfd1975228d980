// IWMPendingSave: what the editor says a save will write, asked before Flush,
// is what Flush then writes: the identity and size it checks, and every
// changed byte in the spans, each span's bytes before and after.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"
#include "pending_save.h"

namespace editortest {
namespace {

using namespace asf;

Bytes WideFile() {
    return SimpleFile({
        ContentDescription(Utf16(u"\uFF34itle \uFF21"), Utf16(u"Author")),
        ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(u"\uFF21lbum\u3000X")},
                         {u"WM/Track", kDword, Dword(3)}}),
        HeaderExtension({MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString, Utf16(u"Artis\uFF54")}}),
                         Padding(64)}),
    });
}

struct Pending {
    HRESULT result;
    WMED_FILE_IDENTITY identity{};
    std::vector<WMED_PENDING_SPAN> spans;
};

Pending AskPending(IWMMetadataEditor* editor) {
    Pending pending{};
    IWMPendingSave* save = nullptr;
    EXPECT_EQ(editor->QueryInterface(IID_IWMPendingSave, reinterpret_cast<void**>(&save)), S_OK);
    DWORD count = 0;
    pending.result = save->GetPendingSave(&pending.identity, &count);
    for (DWORD i = 0; i < count; ++i) {
        WMED_PENDING_SPAN span{};
        EXPECT_EQ(save->GetPendingSpan(i, &span), S_OK);
        pending.spans.push_back(span);
    }
    WMED_PENDING_SPAN past{};
    EXPECT_TRUE(FAILED(save->GetPendingSpan(count, &past)));
    save->Release();
    return pending;
}

TEST(PendingSave, TheSpansAreExactlyWhatTheSaveWrites) {
    TempFolder folder;
    const std::string path = folder.File("wide.wma");
    const Bytes original = WideFile();
    WriteFile(path, original);
    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    // Nothing changed: nothing to write, and the file need not be looked at.
    Pending pending = AskPending(h.editor);
    EXPECT_EQ(pending.result, S_OK);
    EXPECT_TRUE(pending.spans.empty());

    EXPECT_EQ(h.SetText(u"Title", u"Title A"), S_OK);
    EXPECT_EQ(h.SetText(u"WM/AlbumArtist", u"Artist"), S_OK);
    pending = AskPending(h.editor);
    ASSERT_EQ(pending.result, S_OK);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(pending.identity.device, static_cast<std::uint64_t>(info.st_dev));
    EXPECT_EQ(pending.identity.file, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(pending.identity.size, original.size());
    // Three runs: "Ｔ", "Ａ" in the title, "ｔ" in the artist; apart, in order.
    ASSERT_EQ(pending.spans.size(), 3u);
    Bytes expected = original;
    std::uint64_t end = 0;
    for (const WMED_PENDING_SPAN& span : pending.spans) {
        EXPECT_GE(span.offset, end);
        end = span.offset + span.length + 1;
        EXPECT_EQ(Bytes(span.before, span.before + span.length),
                  Bytes(original.begin() + static_cast<long>(span.offset),
                        original.begin() + static_cast<long>(span.offset + span.length)));
        std::copy(span.written, span.written + span.length,
                  expected.begin() + static_cast<long>(span.offset));
    }
    // Asking changes nothing of the save: one write, to exactly those bytes.
    layer.Reset();
    ASSERT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(layer.writes.size(), 1u);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"Title A"));
    // After the save there is nothing more to write.
    EXPECT_TRUE(AskPending(h.editor).spans.empty());
    EXPECT_EQ(h.Close(), S_OK);
}

TEST(PendingSave, AValueGrownIntoThePaddingIsStillInPlace) {
    TempFolder folder;
    const std::string path = folder.File("wide.wma");
    const Bytes original = WideFile();
    WriteFile(path, original);
    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    EXPECT_EQ(h.SetText(u"WM/AlbumArtist", u"A much longer artist"), S_OK);
    const Pending pending = AskPending(h.editor);
    ASSERT_EQ(pending.result, S_OK);
    ASSERT_FALSE(pending.spans.empty());
    Bytes expected = original;
    for (const WMED_PENDING_SPAN& span : pending.spans)
        std::copy(span.written, span.written + span.length,
                  expected.begin() + static_cast<long>(span.offset));
    ASSERT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(PendingSave, ASaveThatIsNotInPlaceOrNoFileIsNotDescribed) {
    TempFolder folder;
    const std::string path = folder.File("wide.wma");
    WriteFile(path, WideFile());
    FaultLayer layer;
    EditorHarness h(layer);
    Pending pending = AskPending(h.editor);
    EXPECT_EQ(pending.result, WMED_E_NO_FILE);
    ASSERT_EQ(h.Open(path), S_OK);
    // Grown past what the padding holds: the file is rewritten, not in place.
    EXPECT_EQ(h.SetText(u"WM/AlbumArtist", std::u16string(200, u'A')), S_OK);
    pending = AskPending(h.editor);
    EXPECT_EQ(pending.result, WMED_E_UNSUPPORTED);
    EXPECT_TRUE(pending.spans.empty());
}

} // namespace
} // namespace editortest
