// Saving changes that keep every length: only the changed bytes are written,
// with one write, and nothing is written when nothing changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {
namespace {

using namespace asf;

// Title in the Content Description, the album title in the Extended Content
// Description, the album artist in the Metadata Library, each in full width.
Bytes WideFile() {
    return SimpleFile({
        ContentDescription(Utf16(u"\uFF34itle"), Utf16(u"Author")),
        ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(u"\uFF21lbum\u3000X")},
                         {u"WM/Track", kDword, Dword(3)}}),
        HeaderExtension({MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString, Utf16(u"Artis\uFF54")}}),
                         Padding(64)}),
        UnknownObject(40),
    });
}

// Replaces the first occurrence of `from` in `bytes` by `to` (same length).
Bytes Replaced(Bytes bytes, const Bytes& from, const Bytes& to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
    return bytes;
}

// The span from the first to the last byte that differs.
WriteCall DifferingSpan(const Bytes& a, const Bytes& b) {
    std::size_t first = 0, end = a.size();
    while (a[first] == b[first]) ++first;
    while (a[end - 1] == b[end - 1]) --end;
    return {first, end - first};
}

class SaveInPlace : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.File("wide.wma");
        original = WideFile();
        WriteFile(path, original);
    }
    TempFolder folder;
    std::string path;
    Bytes original;
};

TEST_F(SaveInPlace, WritesOnlyTheChangedBytesWithOneWrite) {
    const Bytes expected =
        Replaced(Replaced(Replaced(original, Utf16(u"\uFF34itle"), Utf16(u"Title")),
                          Utf16(u"\uFF21lbum\u3000X"), Utf16(u"Album X")),
                 Utf16(u"Artis\uFF54"), Utf16(u"Artist"));
    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    EXPECT_EQ(h.SetText(u"Title", u"Title"), S_OK);
    EXPECT_EQ(h.SetText(u"WM/AlbumTitle", u"Album X"), S_OK);
    EXPECT_EQ(h.SetText(u"WM/AlbumArtist", u"Artist"), S_OK);
    layer.Reset();
    ASSERT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadFile(path), expected);
    ASSERT_EQ(layer.writes.size(), 1u);
    const WriteCall span = DifferingSpan(original, expected);
    EXPECT_EQ(layer.writes[0].offset, span.offset);
    EXPECT_EQ(layer.writes[0].size, span.size);
    // The file's identity from the handle Open left open, then the save.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"Stat", "Close", "OpenWrite", "Stat", "ReadAt",
                                                     "WriteAt", "Close"}));
    EXPECT_EQ(layer.OpenHandles(), 0u);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"Title"));
    EXPECT_EQ(ReadBack(path, u"WM/AlbumArtist").bytes, Utf16(u"Artist"));
}

TEST_F(SaveInPlace, NothingChangedMeansNothingOpenedForWriting) {
    struct Case {
        const char* what;
        void (*change)(EditorHarness&);
    };
    const Case cases[] = {
        {"no set", [](EditorHarness&) {}},
        {"the same value again",
         [](EditorHarness& h) { EXPECT_EQ(h.SetText(u"Title", u"\uFF34itle"), S_OK); }},
        {"the same number again",
         [](EditorHarness& h) { EXPECT_EQ(h.Set(u"WM/Track", WMT_TYPE_DWORD, Dword(3)), S_OK); }},
        {"a set that fails",
         [](EditorHarness& h) {
             EXPECT_EQ(h.Set(u"WM/Track", WMT_TYPE_DWORD, Word(3)), WMED_E_BAD_VALUE);
         }},
        {"changed and changed back",
         [](EditorHarness& h) {
             EXPECT_EQ(h.SetText(u"Title", u"Title"), S_OK);
             EXPECT_EQ(h.SetText(u"Title", u"\uFF34itle"), S_OK);
         }},
        {"grown and shrunk back",
         [](EditorHarness& h) {
             EXPECT_EQ(h.SetText(u"WM/AlbumArtist", u"A much longer artist"), S_OK);
             EXPECT_EQ(h.SetText(u"WM/AlbumArtist", u"Artis\uFF54"), S_OK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        c.change(h);
        ASSERT_EQ(h.Flush(), S_OK);
        ASSERT_EQ(h.Close(), S_OK);
        // Open reads the header: open, a read, and as the file is shorter
        // than a page, the read that finds its end; Close closes. Nothing else.
        EXPECT_EQ(layer.calls, (std::vector<std::string>{"OpenRead", "ReadAt", "ReadAt", "Close"}));
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadFile(path), original);
    }
}

TEST_F(SaveInPlace, ASecondSetAndFlushWorksOnTheSavedCopy) {
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
    ASSERT_EQ(h.Flush(), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Tit1e"), S_OK);
    ASSERT_EQ(h.Flush(), S_OK);
    ASSERT_EQ(h.Flush(), S_OK); // nothing new
    ASSERT_EQ(h.Close(), S_OK);
    EXPECT_EQ(ReadFile(path), Replaced(original, Utf16(u"\uFF34itle"), Utf16(u"Tit1e")));
}

TEST_F(SaveInPlace, AFailedWriteIsUndoneAndTheFileKeepsItsBytes) {
    struct Case {
        const char* what;
        const char* failName;
        int occurrence;
        Fault fault;
        HRESULT hr;
        std::size_t heldAfter; // handles still open after the failed Flush
    };
    const Case cases[] = {
        {"the identity cannot be taken", "Stat", 1, Fault::IoError, WMED_E_WRITE, 1},
        {"read-only file", "OpenWrite", 1, Fault::AccessDenied,
         WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_ACCESS_DENIED), 0},
        {"stat of the write handle fails", "Stat", 2, Fault::IoError, WMED_E_WRITE, 0},
        {"write fails", "WriteAt", 1, Fault::IoError, WMED_E_WRITE, 0},
        {"disk full", "WriteAt", 1, Fault::NoSpace,
         WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DISK_FULL), 0},
        {"short write", "WriteAt", 1, Fault::Short,
         WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DISK_FULL), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, original);
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
        ASSERT_EQ(h.SetText(u"WM/AlbumArtist", u"Artist"), S_OK);
        layer.ArmCall(c.failName, c.occurrence, c.fault);
        EXPECT_EQ(h.Flush(), c.hr);
        EXPECT_EQ(ReadFile(path), original);
        // Only a read handle whose Stat failed stays, for the next try.
        EXPECT_EQ(layer.OpenHandles(), c.heldAfter);
        // The editor keeps its copy: once the fault is gone, the save works.
        layer.Reset();
        EXPECT_EQ(h.Flush(), S_OK);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Title"));
    }
}

} // namespace
} // namespace editortest
