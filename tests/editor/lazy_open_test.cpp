// Open reads one page and takes no Stat unless the header runs past it; the
// file's type, identity and length come from the handle Open leaves open,
// the first time an edit or Flush needs them.
#include <gtest/gtest.h>

#include "asf_structure.h"
#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {
namespace {

using namespace asf;

using Calls = std::vector<std::string>;

const std::u16string kWideTitle = u"\uFF34itle";

// A file whose header is `headerSize` bytes (a Padding Object makes up the
// rest), with `mediaBytes` after it.
Bytes WithHeaderOf(std::size_t headerSize, std::size_t mediaBytes) {
    const Bytes title = ContentDescription(Utf16(kWideTitle));
    const std::size_t bare = static_cast<std::size_t>(HeaderSize(SimpleFile({title, Padding(24)}, 0)));
    return SimpleFile({title, Padding(24 + headerSize - bare)}, mediaBytes);
}

struct SizeCase {
    const char* what;
    std::size_t headerSize;
    std::size_t mediaBytes;
    bool statAtOpen; // the header and the Data Object's GUID run past the first page
    bool underPage = false; // the whole file is shorter than the first read
};

const SizeCase kSizes[] = {
    {"a file under a page", 300, 200, false, true},
    {"a file over a page", 300, 8000, false},
    {"the header and the GUID fill the page", 4096 - 16, 8000, false},
    {"one byte past the page", 4096 - 15, 8000, true},
    {"a header of 10,000 bytes", 10000, 8000, true},
};

TEST(LazyOpen, ACleanFileTakesAnOpenOneReadAndAClose) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        const Bytes original = WithHeaderOf(c.headerSize, c.mediaBytes);
        ASSERT_EQ(HeaderSize(original), c.headerSize);
        WriteFile(path, original);
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        EXPECT_EQ(h.Get(u"Title").bytes, Utf16(kWideTitle));
        ASSERT_EQ(h.Close(), S_OK);
        // A page that is not full is read on until a read returns nothing:
        // only that is the end of the file.
        const Calls expected = c.statAtOpen ? Calls{"OpenRead", "ReadAt", "Stat", "ReadAt", "Close"}
                               : c.underPage ? Calls{"OpenRead", "ReadAt", "ReadAt", "Close"}
                                             : Calls{"OpenRead", "ReadAt", "Close"};
        EXPECT_EQ(layer.calls, expected);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadFile(path), original);
    }
}

TEST(LazyOpen, AChangedFileIsStatedOnceBeforeItsSave) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        WriteFile(path, WithHeaderOf(c.headerSize, c.mediaBytes));
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        layer.Reset();
        ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);
        const Calls save = {"OpenWrite", "Stat", "ReadAt", "WriteAt", "Close"};
        Calls expected = c.statAtOpen ? Calls{} : Calls{"Stat", "Close"};
        expected.insert(expected.end(), save.begin(), save.end());
        EXPECT_EQ(layer.calls, expected);
        // A second save in the same session knows the file as it wrote it.
        layer.Reset();
        ASSERT_EQ(h.SetText(u"Title", u"Tit1e"), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);
        EXPECT_EQ(layer.calls, save);
        ASSERT_EQ(h.Close(), S_OK);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Tit1e"));
    }
}

// Reads that return fewer bytes than asked before the end of the file (FUSE
// with direct_io, network file systems) are read on: the file opens, reads
// and saves as it does with whole reads, with no false damage or change.
TEST(LazyOpen, ReadsCutShortAreReadOn) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{100}, std::size_t{4095}}) {
        for (const SizeCase& c : kSizes) {
            SCOPED_TRACE(std::string(c.what) + ", reads of at most " + std::to_string(limit));
            TempFolder folder;
            const std::string path = folder.File("a.wma");
            WriteFile(path, WithHeaderOf(c.headerSize, c.mediaBytes));
            const std::string whole = folder.File("whole.wma");
            WriteFile(whole, WithHeaderOf(c.headerSize, c.mediaBytes));
            {
                EditorHarness h;
                ASSERT_EQ(h.Open(whole), S_OK);
                ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
                ASSERT_EQ(h.Flush(), S_OK);
                ASSERT_EQ(h.Close(), S_OK);
            }
            FaultLayer layer;
            layer.readLimit = limit;
            EditorHarness h(layer);
            ASSERT_EQ(h.Open(path), S_OK);
            EXPECT_EQ(h.Get(u"Title").bytes, Utf16(kWideTitle));
            ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
            ASSERT_EQ(h.Flush(), S_OK); // the save's check reads the header again
            ASSERT_EQ(h.Close(), S_OK);
            EXPECT_EQ(layer.OpenHandles(), 0u);
            EXPECT_EQ(ReadFile(path), ReadFile(whole));
        }
    }
}

TEST(LazyOpen, OnlyAHeaderPastThePageIsCheckedAgainstTheFileSizeAtOpen) {
    struct Case {
        const char* what;
        std::size_t headerSize;
        std::size_t fileSize; // the file cut here, or 0 for the whole
        std::uint64_t headerSizeField; // written over the header's own, or 0
        HRESULT hr;
    };
    const Case cases[] = {
        {"a header size past the file", 300, 0, 20000, WMED_E_DAMAGED},
        {"a header of 10,000 bytes cut inside", 10000, 9000, 0, WMED_E_DAMAGED},
        {"cut inside the Data Object's GUID", 10000, 10008, 0, WMED_E_DAMAGED},
        {"cut right after the Data Object's GUID", 10000, 10016, 0, S_OK},
        {"a header of 4081 bytes, cut before the GUID ends", 4096 - 15, 4096, 0, WMED_E_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        Bytes bytes = WithHeaderOf(c.headerSize, 8000);
        if (c.fileSize) bytes.resize(c.fileSize);
        if (c.headerSizeField) Set64(bytes, 16, c.headerSizeField);
        WriteFile(path, bytes);
        FaultLayer layer;
        EditorHarness h(layer);
        EXPECT_EQ(h.Open(path), c.hr);
        EXPECT_EQ(layer.Count("Stat"), 1);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(h.Close(), S_OK);
        }
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

// A file over a page with no padding: a longer title makes the save rewrite it.
TEST(LazyOpen, TheFirstLayoutChangeTakesTheLengthAndAFailureThereChangesNothing) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const Bytes original = SimpleFile({ContentDescription(Utf16(kWideTitle))}, 8000);
    WriteFile(path, original);
    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    const std::u16string longer = u"A title longer than before";
    layer.ArmCall("Stat", 1, Fault::AccessDenied);
    EXPECT_EQ(h.SetText(u"Title", longer),
              WMED_WITH_CAUSE(WMED_E_CANNOT_READ, WMED_CAUSE_ACCESS_DENIED));
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(kWideTitle));
    EXPECT_EQ(layer.OpenHandles(), 1u); // kept for the next try
    EXPECT_EQ(h.Flush(), S_OK);         // nothing changed
    EXPECT_EQ(layer.Count("OpenWrite"), 0);

    layer.Reset();
    ASSERT_EQ(h.SetText(u"Title", longer), S_OK);
    EXPECT_EQ(layer.calls, (Calls{"Stat", "Close"}));
    ASSERT_EQ(h.Flush(), S_OK);
    ASSERT_EQ(h.Close(), S_OK);
    EXPECT_EQ(layer.OpenHandles(), 0u);
    const Bytes saved = ReadFile(path);
    EXPECT_EQ(saved.size(), original.size() + 2 * (longer.size() - kWideTitle.size()));
    EXPECT_EQ(Inspect(saved).problem, "");
    EXPECT_EQ(Inspect(saved).fileSizeField, saved.size());
}

TEST(LazyOpen, TheHandleOpenLeavesOpenIsClosedWhateverFollows) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const std::string other = folder.File("b.wma");
    const std::string text = folder.File("c.wma");
    WriteFile(path, WithHeaderOf(300, 8000));
    WriteFile(other, WithHeaderOf(300, 8000));
    WriteFile(text, Bytes(5000, 'x'));
    FaultLayer layer;
    {
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        EXPECT_EQ(layer.OpenHandles(), 1u);
        EXPECT_EQ(h.Open(other), WMED_E_FILE_OPEN);
        EXPECT_EQ(layer.OpenHandles(), 1u);
        ASSERT_EQ(h.Close(), S_OK);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(h.Open(text), WMED_E_NOT_ASF);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        ASSERT_EQ(h.Open(other), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"Title"), S_OK);
    } // released with a file open and a change not flushed
    EXPECT_EQ(layer.OpenHandles(), 0u);
    EXPECT_EQ(ReadFile(other), WithHeaderOf(300, 8000));
}

} // namespace
} // namespace editortest
