// Damaged and hostile FLAC and Ogg files: each known kind of damage is
// refused at Open with its reason and the file is never opened for writing;
// then a sweep over every truncation and many single-byte changes of a few
// files, where whatever the editor cannot read stays byte for byte as it was,
// and whatever it does save still reads back with its audio untouched.
#include <gtest/gtest.h>

#include "comment_builder.h"
#include "comment_limits.h"
#include "comment_session.h"
#include "fault_layer.h"
#include "metadata_editor.h"

namespace commenttest {
namespace {

// Gives FoldFile broken files through a FaultLayer, which counts the calls made and the handles
// still open. DamagedFiles derives its rows from sound files with SetAt and Cut or from hand-made
// comment bodies, and the first test compares result code and disk content. The second test passes
// truncations and changed head bytes to Check, which sorts the outcomes into a SweepCount. kWide
// gives the editor something to fold, so that a missing write is not just a clean file. Its
// literal is split before B, a hex digit that would otherwise join the escape before it.
const Fields kWide = {"TITLE=\xEF\xBC\xB4\xEF\xBC\xA9", "ALBUM=\xEF\xBC\xA1\xE3\x80\x80" "B"};

// Works on a copy and keeps the size. at() throws when an offset lies past the end, so a wrong
// offset in a table row fails loudly.
Bytes SetAt(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) bytes.at(at++) = v;
    return bytes;
}

// `size` must not exceed the present size, or resize would append zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// A FLAC file whose comment block holds `comment` as its body.
Bytes FlacWithBody(const Bytes& comment) { return FlacFile({StreamInfo(), {4, comment}, Padding(8)}); }

// Little-endian, as in comment lists. The builder's function of the same name is local to its own
// source file.
Bytes U32(std::uint32_t v) { return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Damaged {
    const char* name;
    const char* file;
    Bytes bytes;
    HRESULT expected;
};

std::vector<Damaged> DamagedFiles() {
    const Bytes flac = FlacFile({StreamInfo(), Comment(kWide), Padding(8)});
    const Bytes ogg = OggFile(Codec::Vorbis, CommentList(kWide, {1}));
    const std::vector<Bytes> oggPages = Pages(ogg);
    // The identification header fills the first page, so this is the offset of the page where the
    // comment packet begins.
    const std::size_t secondPage = oggPages[0].size();
    Bytes twoComments = FlacFile({StreamInfo(), Comment(kWide), Comment(kWide)});
    Bytes longChain;
    {
        std::vector<FlacBlock> blocks = {StreamInfo()};
        // Together with STREAMINFO this makes one block more than the limit. Empty padding keeps
        // the file small and otherwise well-formed, so the block count is the reason for refusal.
        for (std::size_t i = 0; i < vorbis::kMaxFlacBlocks; ++i) blocks.push_back(Padding(0));
        longChain = FlacFile(blocks);
    }
    // In the FLAC rows, 4 + 38 = 42 is the marker plus the STREAMINFO block (4 + 34), so it hits
    // the comment block's type byte, and 42 + 1 its 24-bit size. A vendor length of 0xFFFFFFF0
    // would wrap a 32-bit sum with its file offset: 50 plus that length is 34. TooManyFields
    // carries the bytes for each of its empty fields, so the limit refuses it and not a shortage
    // of data. In BadCrc, secondPage + 40 is past the 29 header bytes and hits the vendor text.
    return {
        {"Empty", "a.flac", {}, WMED_E_NOT_ASF},
        {"NotFlac", "a.flac", Bytes(200, 'x'), WMED_E_NOT_ASF},
        {"MarkerOnly", "a.flac", {'f', 'L', 'a', 'C'}, WMED_E_DAMAGED},
        {"NoStreamInfoFirst", "a.flac", FlacFile({Comment(kWide), StreamInfo()}), WMED_E_DAMAGED},
        {"StreamInfoOfWrongSize", "a.flac", FlacFile({{0, Bytes(20)}, Comment(kWide)}), WMED_E_DAMAGED},
        {"BlockPastTheFile", "a.flac", SetAt(flac, 4 + 38 + 1, {0x7F, 0xFF, 0xFF}), WMED_E_DAMAGED},
        {"InvalidBlockType", "a.flac", SetAt(flac, 4 + 38, {0x7F}), WMED_E_DAMAGED},
        {"TwoCommentBlocks", "a.flac", twoComments, WMED_E_DAMAGED},
        {"NoFrameAfterTheBlocks", "a.flac", SetAt(flac, flac.size() - FlacFrames().size(), {0x00}), WMED_E_DAMAGED},
        {"TruncatedInTheBlocks", "a.flac", Cut(flac, 60), WMED_E_DAMAGED},
        {"TooManyBlocks", "a.flac", longChain, WMED_E_LIMIT},
        {"VendorPastTheBlock", "a.flac", FlacWithBody(Join({U32(0xFFFFFFF0u), Bytes(8)})), WMED_E_DAMAGED},
        {"CountPastTheBlock", "a.flac", FlacWithBody(Join({U32(0), U32(0x7FFFFFFF)})), WMED_E_DAMAGED},
        {"FieldPastTheBlock", "a.flac", FlacWithBody(Join({U32(0), U32(1), U32(100), Bytes(10, 'A')})), WMED_E_DAMAGED},
        {"TooManyFields", "a.flac", FlacWithBody(Join({U32(0), U32(vorbis::kMaxFields + 1), Bytes(4 * (vorbis::kMaxFields + 1))})), WMED_E_LIMIT},
        {"NotOgg", "a.ogg", Bytes(100, 'O'), WMED_E_NOT_ASF},
        {"ShortText", "a.ogg", Bytes({'n', 'o', 't', ' ', 'm', 'e', 'd', 'i', 'a'}), WMED_E_NOT_ASF},
        {"ShortOggMarker", "a.ogg", Bytes({'O', 'g', 'g', 'S', 0, 2}), WMED_E_DAMAGED},
        {"OggOfAnotherCodec", "a.ogg", Join({OggPage(1, 0, 0x02, {20}, Bytes(20, 'T')), OggPage(1, 1, 0, {5}, Bytes(5))}), WMED_E_NOT_ASF},
        {"FirstPageNotFirstOfItsStream", "a.ogg", SetAt(ogg, 5, {0x00}), WMED_E_DAMAGED}, // its CRC fails
        {"BadCrc", "a.ogg", SetAt(ogg, secondPage + 40, {0x00}), WMED_E_DAMAGED},
        {"PageCut", "a.ogg", Cut(ogg, secondPage + 30), WMED_E_DAMAGED},
        {"NoFramingBit", "a.ogg", OggFile(Codec::Vorbis, CommentList(kWide, {0})), WMED_E_DAMAGED},
        {"OnlyTheFirstPage", "a.ogg", oggPages[0], WMED_E_DAMAGED},
        {"BadVersion", "a.ogg", SetAt(ogg, 4, {0x01}), WMED_E_NOT_ASF},
    };
}

TEST(DamagedCommentFiles, AreRefusedAtOpenAndNeverWritten) {
    for (const Damaged& damaged : DamagedFiles()) {
        SCOPED_TRACE(damaged.name);
        // A new folder and a new layer for each row, so counts and handles from one case cannot
        // leak into the next.
        TempFolder dir;
        WriteFile(dir.File(damaged.file), damaged.bytes);
        FaultLayer layer;
        const HRESULT hr = FoldFile(layer, dir.File(damaged.file));
        EXPECT_EQ(hr, damaged.expected) << std::hex << hr;
        if (FAILED(damaged.expected)) {
            // The file's bytes alone would not show a writing handle that was opened and closed
            // without a write.
            EXPECT_EQ(layer.Count("OpenWrite"), 0);
            EXPECT_EQ(ReadFile(dir.File(damaged.file)), damaged.bytes);
        }
        // Refusals leave by early exits, the paths on which a handle is most easily left open.
        EXPECT_EQ(layer.OpenHandles(), 0u);
    }
}

struct SweepCount {
    int refused = 0;
    int saved = 0;
};

// One variant: refused and unchanged, or saved and still readable with the
// bytes after its head as they were.
void Check(const TempFolder& dir, const char* name, const Bytes& bytes, std::size_t tail, SweepCount* count,
           const std::string& what) {
    WriteFile(dir.File(name), bytes);
    FaultLayer layer;
    const HRESULT hr = FoldFile(layer, dir.File(name));
    const Bytes after = ReadFile(dir.File(name));
    // A failed ASSERT leaves only Check; the sweep goes on with the next variant, and `what` tells
    // which one it was.
    ASSERT_EQ(layer.OpenHandles(), 0u) << what;
    if (FAILED(hr)) {
        ASSERT_EQ(after, bytes) << what;
        ++count->refused;
        return;
    }
    // Success with the same bytes means there was nothing to fold. Such a variant counts as
    // neither refused nor saved, so the two counts need not add up to the number of variants.
    if (after == bytes) return;
    ++count->saved;
    HRESULT again;
    ASSERT_TRUE(OpenByContent(wmeditor::DefaultFileLayer(), dir.File(name), &again)) << what;
    // The audio at the end: the same bytes, as long as the head kept its size.
    if (after.size() == bytes.size()) {
        // `tail` counts from the end of both files. Truncated variants pass 0, which makes this an
        // empty comparison, since their audio is cut too.
        ASSERT_TRUE(std::equal(bytes.end() - static_cast<long>(tail), bytes.end(),
                               after.end() - static_cast<long>(tail))) << what;
    }
}

TEST(DamagedCommentFiles, TruncationsAndChangedBytesAreRefusedUnchangedOrSavedWhole) {
    // An ID3v2 header is 10 bytes and its last byte here gives 6 bytes of content, hence the
    // resize to 16.
    Bytes id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 6};
    id3.resize(16, 0);
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t tail; // the audio bytes at the end
    } bases[] = {
        {"a.flac", FlacFile({StreamInfo(), Comment(kWide), Picture(30), Padding(16)}), FlacFrames().size()},
        {"b.flac", FlacFile({StreamInfo(), Comment(kWide)}, id3), FlacFrames().size()},
        {"a.ogg", OggFile(Codec::Vorbis, CommentList(kWide, {1}), 255), 127},
        {"a.opus", OggFile(Codec::Opus, CommentList(kWide)), 127},
    };
    TempFolder dir;
    SweepCount count;
    for (const auto& base : bases) {
        // Only bytes before the tail are changed, so the variant's own tail serves as the expected
        // audio.
        const std::size_t head = base.bytes.size() - base.tail;
        for (std::size_t size = 0; size < base.bytes.size(); ++size)
            Check(dir, base.name, Cut(base.bytes, size), 0, &count, std::string(base.name) + " cut at " + std::to_string(size));
        // Each head byte is tried as zero, all ones, with its top bit flipped and one higher,
        // where 0xFF wraps to 0. A value may equal the byte already there; the intact file then
        // simply goes through the same check.
        for (std::size_t at = 0; at < head; ++at)
            for (const std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(base.bytes[at] ^ 0x80),
                                             std::uint8_t(base.bytes[at] + 1)}) {
                Bytes changed = base.bytes;
                changed[at] = value;
                Check(dir, base.name, changed, base.tail, &count,
                      std::string(base.name) + " byte " + std::to_string(at) + " = " + std::to_string(value));
            }
    }
    std::printf("sweep: %d variants refused unchanged, %d saved and read back\n", count.refused, count.saved);
    // Keeps the sweep from passing when no variant was refused; the number saved is only printed.
    EXPECT_GT(count.refused, 0);
}

} // namespace
} // namespace commenttest
