// The rewrite of a file over 4 GiB, without 4 GiB of disk: a file layer that
// serves a virtual file of 5 GiB and a few bytes (a real header, then a
// pattern that depends on the offset) and checks every byte the save copies
// into its new file against the byte it came from. This proves the 64-bit
// offsets and lengths of the rewrite path; tests/editor folds a sparse file of
// that size in place.
#include <gtest/gtest.h>

#include <cstring>

#include "asf_builder.h"
#include "asf_editor.h"
#include "asf_header.h"
#include "file_layer.h"

using namespace wmeditor;

namespace {

using asf_guids::kDataObject;

// kOriginal stands for whatever file is at kPath now, so after a rename it serves the new one.
constexpr FileHandle kOriginal = 1;
constexpr FileHandle kTemp = 2;
const WCHAR kPath[] = u"/virtual/big.wma";
const WCHAR kTempPath[] = u"/virtual/.new";

// Holds only the two headers and some counters; the tail is computed on demand and copies move no
// data. The save must create the temporary file, write its whole header, copy the tail in sequence
// and then rename. A step out of that order or at a wrong offset fails and is noted in `problem`.
class VirtualBigFile final : public FileLayer {
public:
    VirtualBigFile(asf::Bytes header, std::uint64_t size, bool shortCopies)
        : header_(std::move(header)), size_(size), shortCopies_(shortCopies) {}

    // The file's byte at `offset` after its header: the Data Object's GUID,
    // then a pattern.
    std::uint8_t Tail(std::uint64_t offset) const {
        // `offset` must not lie inside the header, or the subtraction wraps. Since it is relative
        // to the current header, the same tail appears at its shifted place once a rename has
        // installed a longer one.
        const std::uint64_t at = offset - header_.size();
        if (at < 16) return kDataObject.bytes[at];
        // Past the GUID, even the eight bytes where a Data Object keeps its size come from this
        // pattern.
        return std::uint8_t((at * 0x9E3779B97F4A7C15ull) >> 56);
    }

    std::string problem; // the first thing the save did wrong
    bool renamed = false;
    // Tail bytes copied since the temporary file was created; also fixes where the next copy must
    // start.
    std::uint64_t copied = 0;
    int copyCalls = 0;
    const asf::Bytes& header() const { return header_; }
    std::uint64_t size() const { return size_; }

    IoStatus OpenRead(const WCHAR* path, FileHandle* handle) override { return Open(path, handle); }
    IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) override { return Open(path, handle); }
    IoStatus Stat(FileHandle handle, FileStat* stat) override {
        *stat = {};
        stat->regular = true;
        stat->device = 1;
        // The new file keeps its inode across the rename: as kTemp it has 2 + 0, and afterwards,
        // as kOriginal with generation 1, it has 1 + 1.
        stat->inode = handle == kTemp ? 2 + generation_ : 1 + generation_;
        stat->size = handle == kTemp ? newHeader_.size() + copied : size_;
        stat->mode = 0644;
        return IoStatus::Ok;
    }
    IoStatus StatPath(const WCHAR*, FileStat* stat) override { return Stat(kOriginal, stat); }
    IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                    std::size_t* done) override {
        *done = 0;
        if (handle != kOriginal) return Fail("a read of the new file");
        auto* out = static_cast<std::uint8_t*>(buffer);
        // Stops at the end of the file, so a read across it is short and one beyond it returns Ok
        // with 0 bytes.
        for (; *done < size && offset + *done < size_; ++*done) {
            const std::uint64_t at = offset + *done;
            out[*done] = at < header_.size() ? header_[at] : Tail(at);
        }
        return IoStatus::Ok;
    }
    IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data, std::size_t size,
                     std::size_t* done) override {
        *done = 0;
        // Allows only the first 1 MiB of the new file. A write to kOriginal fails too, so an
        // in-place save cannot pass.
        if (handle != kTemp || offset + size > (1u << 20)) return Fail("a write other than the new header");
        if (newHeader_.size() < offset + size) newHeader_.resize(offset + size);
        std::memcpy(newHeader_.data() + offset, data, size);
        *done = size;
        return IoStatus::Ok;
    }
    IoStatus CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                       std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) override {
        *done = 0;
        ++copyCalls;
        if (from != kOriginal || to != kTemp) return Fail("a copy between the wrong files");
        // Each copy must begin exactly where the last one ended, in both files, so a gap, an
        // overlap or a truncated 64-bit offset is caught here. The target check also needs the new
        // header complete before the first copy, since its length is the base.
        if (fromOffset != header_.size() + copied) return Fail("a copy from the wrong offset");
        if (toOffset != newHeader_.size() + copied) return Fail("a copy to the wrong offset");
        if (size > size_ - fromOffset) return Fail("a copy past the end of the file");
        *done = shortCopies_ && size > 1 ? size / 2 + 1 : size; // odd steps
        // A short copy of 8 bytes reports 5, one of 3 reports 2. It makes progress on any
        // non-empty request and never exceeds it, but the caller has to go on from `done`, not
        // from the size it asked for.
        copied += *done;
        return IoStatus::Ok;
    }
    IoStatus Sync(FileHandle) override { return IoStatus::Ok; }
    IoStatus Close(FileHandle) override { return IoStatus::Ok; }
    IoStatus ResolveFinalPath(const WCHAR* path, PathString* target) override {
        *target = path;
        return IoStatus::Ok;
    }
    IoStatus CreateTempBeside(const WCHAR*, FileHandle* handle, PathString* tempPath) override {
        *handle = kTemp;
        *tempPath = kTempPath;
        // A fresh temporary file starts empty, so the offsets CopyRange expects start over as
        // well.
        newHeader_.clear();
        copied = 0;
        return IoStatus::Ok;
    }
    IoStatus CopyPermissions(FileHandle, const FileStat&) override { return IoStatus::Ok; }
    IoStatus RenameOver(const WCHAR* from, const WCHAR* to) override {
        if (PathString(from) != kTempPath || PathString(to) != kPath) return Fail("a wrong rename");
        // Must run before size_ and header_ are replaced, because it measures the old file's tail.
        if (copied != size_ - header_.size()) return Fail("a rename before the copy was done");
        // The new file replaces the old one.
        size_ = newHeader_.size() + copied;
        header_ = newHeader_;
        ++generation_;
        renamed = true;
        return IoStatus::Ok;
    }
    IoStatus Remove(const WCHAR*) override { return IoStatus::Ok; }
    IoStatus SyncDirectoryOf(const WCHAR*) override { return IoStatus::Ok; }

private:
    IoStatus Open(const WCHAR* path, FileHandle* handle) {
        if (PathString(path) != kPath) return IoStatus::NotFound;
        *handle = kOriginal;
        return IoStatus::Ok;
    }
    IoStatus Fail(const char* what) {
        // Keeps the first message, as later failures may only follow from it.
        if (problem.empty()) problem = what;
        return IoStatus::IoError;
    }

    asf::Bytes header_; // the file's header; after a rename, the new file's
    std::uint64_t size_;
    bool shortCopies_;
    asf::Bytes newHeader_;
    std::uint64_t generation_ = 0;
};

asf::Bytes HeaderOf(const asf::Bytes& file) {
    // Reads the low three bytes of the Header Object's size at offset 16, enough for headers under
    // 16 MiB. TypicalFile's E6 01 00 gives 230 + 256 = 486.
    const std::size_t size = std::size_t(file[16] | file[17] << 8 | file[18] << 16);
    return asf::Bytes(file.begin(), file.begin() + std::ptrdiff_t(size));
}

// The caller owns the returned reference and must release it.
IWMHeaderInfo3* Info(IWMMetadataEditor* editor) {
    IWMHeaderInfo3* info = nullptr;
    editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));
    return info;
}

class BigFileRewrite : public testing::TestWithParam<bool> {};

TEST_P(BigFileRewrite, CopiesEveryByteAfterTheHeaderToItsNewOffset) {
    // 5368721465 bytes, above 2^32, so an offset or length cut to 32 bits would miss its place.
    const std::uint64_t size = (std::uint64_t{5} << 30) + 12345;
    VirtualBigFile layer(HeaderOf(asf::TypicalFile()), size, GetParam());
    const std::size_t oldHeader = layer.header().size();

    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(CreateAsfEditor(layer, &editor), S_OK);
    ASSERT_EQ(editor->Open(kPath), S_OK);
    IWMHeaderInfo3* info = Info(editor);
    // 1002 units with the NUL, 2004 bytes, against 16 for the old title. TypicalFile() has no
    // padding to take the difference, so the header must grow and the tail must move.
    const std::u16string title = std::u16string(1001, u'B') + u'\0';
    ASSERT_EQ(info->SetAttribute(0, u"Title", WMT_TYPE_STRING,
                                 reinterpret_cast<const BYTE*>(title.data()), WORD(title.size() * 2)),
              S_OK);
    info->Release();
    EXPECT_EQ(editor->Flush(), S_OK) << layer.problem;
    editor->Close();
    ASSERT_TRUE(layer.renamed) << layer.problem;
    EXPECT_EQ(layer.problem, "");
    // More than 70 calls for 5 GiB means under 74 MiB per call on average.
    EXPECT_GT(layer.copyCalls, GetParam() ? 100 : 70); // in chunks, not in one call

    // The new file: a longer header, the same tail, File Size = its length.
    const std::size_t newHeader = layer.header().size();
    EXPECT_GT(newHeader, oldHeader);
    EXPECT_EQ(layer.size(), size + (newHeader - oldHeader));
    AsfHeader model;
    ASSERT_EQ(ParseHeader(layer.header().data(), newHeader, layer.size(), &model), S_OK);
    std::uint64_t fileSize = 0;
    // Copied out because the offset need not be aligned for a 64-bit read.
    std::memcpy(&fileSize, layer.header().data() + model.fileSizeOffset, 8);
    EXPECT_EQ(fileSize, layer.size());

    // The layer now serves the renamed file, so this reads back what the save wrote.
    ASSERT_EQ(editor->Open(kPath), S_OK);
    info = Info(editor);
    WORD stream = 0, length = 0;
    WMT_ATTR_DATATYPE type;
    // A null buffer asks for the length alone, which counts the NUL: 2004.
    ASSERT_EQ(info->GetAttributeByName(&stream, u"Title", &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, title.size() * 2);
    info->Release();
    editor->Release();
}

INSTANTIATE_TEST_SUITE_P(Copies, BigFileRewrite, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShortCopies" : "WholeCopies"; });

} // namespace
