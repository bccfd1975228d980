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
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"OpenWrite", "Stat", "ReadAt", "WriteAt",
                                                     "Close"}));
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
        // Open reads the header: open, stat, one read, close. Nothing else.
        EXPECT_EQ(layer.calls, (std::vector<std::string>{"OpenRead", "Stat", "ReadAt", "Close"}));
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
        Fault fault;
        HRESULT hr;
    };
    const Case cases[] = {
        {"read-only file", "OpenWrite", Fault::AccessDenied,
         WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_ACCESS_DENIED)},
        {"stat fails", "Stat", Fault::IoError, WMED_E_WRITE},
        {"write fails", "WriteAt", Fault::IoError, WMED_E_WRITE},
        {"disk full", "WriteAt", Fault::NoSpace, WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DISK_FULL)},
        {"short write", "WriteAt", Fault::Short, WMED_WITH_CAUSE(WMED_E_WRITE, WMED_CAUSE_DISK_FULL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, original);
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
        ASSERT_EQ(h.SetText(u"WM/AlbumArtist", u"Artist"), S_OK);
        layer.ArmCall(c.failName, 1, c.fault);
        EXPECT_EQ(h.Flush(), c.hr);
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(layer.Count("Close"), layer.Count("OpenWrite") - (c.failName == std::string("OpenWrite")));
        // The editor keeps its copy: once the fault is gone, the save works.
        layer.Reset();
        EXPECT_EQ(h.Flush(), S_OK);
        EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Title"));
    }
}

} // namespace
} // namespace editortest
