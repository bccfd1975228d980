// Paths that are not plain files, names in any script, and a file over 4 GiB.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {

using asf_guids::kContentDescriptionObject;
namespace {

using namespace asf;

Bytes WideTitleFile() {
    return SimpleFile({ContentDescription(Utf16(u"\uFF21\uFF22\u3000C"))});
}

struct SpecialCase {
    const char* what;
    std::string path;
    HRESULT hr;
};

TEST(SpecialFiles, FoldersDevicesFifosAndMissingFilesAreRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.File("pipe.wma");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string fed = folder.File("fed.wma");
    ASSERT_EQ(mkfifo(fed.c_str(), 0644), 0);
    const int writer = open(fed.c_str(), O_RDWR | O_NONBLOCK); // holds it open, writes nothing
    ASSERT_GE(writer, 0);
    // Open reads before it looks at the type: nothing may be taken from a
    // pipe that holds a whole media file.
    const std::string full = folder.File("full.wma");
    ASSERT_EQ(mkfifo(full.c_str(), 0644), 0);
    const int holder = open(full.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const Bytes media = WideTitleFile();
    ASSERT_EQ(write(holder, media.data(), media.size()), static_cast<ssize_t>(media.size()));
    ASSERT_EQ(mkdir(folder.File("dir.wma").c_str(), 0755), 0);
    const SpecialCase cases[] = {
        {"a folder", folder.File("dir.wma"), WMED_E_NOT_REGULAR_FILE},
        {"a FIFO with no writer", fifo, WMED_E_NOT_REGULAR_FILE},
        {"a FIFO with a silent writer", fed, WMED_E_NOT_REGULAR_FILE},
        {"a FIFO holding a media file", full, WMED_E_NOT_REGULAR_FILE},
        {"/dev/zero", "/dev/zero", WMED_E_NOT_REGULAR_FILE},
        {"/dev/null", "/dev/null", WMED_E_NOT_REGULAR_FILE},
        {"a missing file", folder.File("missing.wma"), WMED_E_CANNOT_READ},
        {"a path through a missing folder", folder.File("dir.wma/x/y.wma"), WMED_E_CANNOT_READ},
        {"an empty path", "", WMED_E_CANNOT_READ},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.what);
        FaultLayer layer;
        EditorHarness h(layer);
        EXPECT_EQ(h.Open(c.path), c.hr);
        // The type is looked at once the first read has failed or shown no
        // header: a read that fails at once, or one page of a device.
        const std::set<std::string> readOnly = {"OpenRead", "ReadAt", "Stat", "Close"};
        for (const std::string& call : layer.calls) EXPECT_TRUE(readOnly.count(call)) << call;
        EXPECT_LE(layer.Count("ReadAt"), 1);
        EXPECT_EQ(layer.Count("Stat"), c.hr == WMED_E_NOT_REGULAR_FILE ? 1 : 0);
        EXPECT_EQ(layer.OpenHandles(), 0u);
    }
    Bytes left(media.size() + 1);
    EXPECT_EQ(read(holder, left.data(), left.size()), static_cast<ssize_t>(media.size()));
    left.resize(media.size());
    EXPECT_EQ(left, media);
    close(holder);
    close(writer);
}

TEST(SpecialFiles, PathsThatNameNoFileWithoutLossAreRefused) {
    EditorHarness h;
    const std::u16string cases[] = {u"/tmp/a\xD800.wma", u"/tmp/\xDC41.wma", u"/tmp/\xDCC3\xDCA9.wma"};
    for (const std::u16string& path : cases) EXPECT_EQ(h.editor->Open(path.c_str()), WMED_E_BAD_PATH);
}

TEST(SpecialFiles, NamesWithBlanksJapaneseAndUndecodableBytes) {
    TempFolder folder;
    struct Name {
        std::string utf8;   // as the file system holds it
        std::u16string wide; // as the editor is given it
    };
    const Name names[] = {
        {"\xE6\x9B\xB2 \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \xEF\xBC\xA1.wma",
         u"\u66F2 \u30D5\u30A1\u30A4\u30EB \uFF21.wma"},
        {"raw\xFF\xFE name.wma", u"raw\xDCFF\xDCFE name.wma"},
    };
    for (const Name& n : names) {
        const std::string path = folder.File(n.utf8);
        WriteFile(path, WideTitleFile());
        const std::u16string wide = Wide(folder.path()) + u"/" + n.wide;
        EditorHarness h;
        ASSERT_EQ(h.editor->Open(wide.c_str()), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"AB C"), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"A longer title"), S_OK); // the rewrite path too
        ASSERT_EQ(h.Flush(), S_OK);
        ASSERT_EQ(h.Close(), S_OK);
        EditorHarness again;
        ASSERT_EQ(again.editor->Open(wide.c_str()), S_OK);
        EXPECT_EQ(again.Get(u"Title").bytes, Utf16(u"A longer title"));
    }
    EXPECT_EQ(folder.Names().size(), 2u);
}

TEST(SpecialFiles, AFileOverFourGiBIsFoldedInPlace) {
    TempFolder folder;
    const std::string path = folder.File("huge.wma");
    const Bytes small = WideTitleFile();
    WriteFile(path, small);
    constexpr off_t kFiveGiB = off_t{5} << 30;
    if (truncate(path.c_str(), kFiveGiB) != 0) GTEST_SKIP() << "no sparse 5 GiB file here";
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(WMCreateEditor(&editor), S_OK);
    ASSERT_EQ(editor->Open(Wide(path).c_str()), S_OK);
    IWMHeaderInfo3* info = nullptr;
    ASSERT_EQ(editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info)), S_OK);
    const Bytes folded = Utf16(u"AB C");
    ASSERT_EQ(info->SetAttribute(0, u"Title", WMT_TYPE_STRING, folded.data(),
                                 static_cast<WORD>(folded.size())),
              S_OK);
    info->Release();
    ASSERT_EQ(editor->Flush(), S_OK);
    editor->Close();
    editor->Release();

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, kFiveGiB);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_LE(after.st_blocks, before.st_blocks); // no hole was filled in
    // The start of the file: the header with the new title, then the media as it was.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Bytes head(small.size());
    ASSERT_EQ(pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    Bytes expected = small;
    const std::size_t title = FindTopLevel(small, kContentDescriptionObject) + 34;
    std::copy(folded.begin(), folded.end(), expected.begin() + static_cast<std::ptrdiff_t>(title));
    EXPECT_EQ(head, expected);
    // Past 4 GiB the file still reads as the hole it was.
    Bytes far(4096, 0xEE);
    ASSERT_EQ(pread(fd, far.data(), far.size(), (off_t{4} << 30) + 12345), 4096);
    EXPECT_EQ(far, Bytes(4096, 0));
    close(fd);
    EXPECT_EQ(ReadBack(path, u"Title").bytes, folded);
}

} // namespace
} // namespace editortest
