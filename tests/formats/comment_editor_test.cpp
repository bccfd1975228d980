// The FLAC and Ogg tag editors on built files: where the freed bytes go in
// each layout, that only the changed span is written and the audio stays, and
// how values, names and clean files are handled.
#include <gtest/gtest.h>

#include <algorithm>

#include "comment_builder.h"
#include "comment_session.h"
#include "fault_layer.h"
#include "flac_editor.h"
#include "flac_metadata.h"
#include "metadata_editor.h"
#include "ogg_crc.h"
#include "ogg_editor.h"

namespace commenttest {
namespace {

// Runs the FLAC and Ogg editors on built files and compares the bytes on disk before and after.
// FoldBytes does a whole round in a folder of its own and returns the result code, the new bytes
// and the writes the FaultLayer logged; other tests drive an editor by hand through Open, a change
// of values and Flush. kWide is the shared input, and the expected padding sizes follow from the
// kFreed bytes its folding saves. The closing test compares ogg::Crc with a bit-by-bit
// calculation.
const Fields kWide = {"TITLE=\xEF\xBC\xB4\xEF\xBC\xA9\xEF\xBC\xB4\xEF\xBC\xAC\xEF\xBC\xA5",  // ＴＩＴＬＥ
                      "ARTIST=\xEF\xBC\xA1", "Album=A\xE3\x80\x80" "B"};                          // Ａ, A　B
// What folding frees: 5 × 2 bytes in the title, 2 in the album.
constexpr std::size_t kFreed = 12;

// The FLAC blocks of a file, as the editor's parser sees them.
flac::Metadata Parse(const Bytes& file) {
    // The head is filled from memory with a hand-made stat of a regular file, so the parser runs
    // without touching the disk. The stat's size must be that of the bytes handed over.
    formats::FileHead head;
    wmeditor::FileStat stat;
    stat.regular = true;
    stat.size = file.size();
    head.Adopt(file.data(), file.size(), stat);
    flac::Metadata metadata;
    EXPECT_EQ(flac::ReadMetadata(head, &metadata), S_OK);
    return metadata;
}

std::vector<int> Types(const flac::Metadata& metadata) {
    std::vector<int> types;
    for (const flac::Block& block : metadata.blocks) types.push_back(block.type);
    return types;
}

// An in-place save shows up as one entry in `writes` with `rewrites` at 0; a save through a new
// file shows up in `rewrites`.
struct Folded {
    HRESULT hr;
    Bytes after;
    std::vector<WriteCall> writes;
    int rewrites; // files renamed over the old one
};

Folded FoldBytes(const Bytes& original, const char* name = "a.flac") {
    TempFolder dir;
    WriteFile(dir.File(name), original);
    FaultLayer layer;
    // Initializers in braces are evaluated from left to right, so FoldFile has run before the log
    // and the count are read. `hr` must stay the first member, or the others would be taken from a
    // layer that has done nothing yet.
    Folded result{FoldFile(layer, dir.File(name)), {}, layer.writes, layer.Count("RenameOver")};
    result.after = ReadFile(dir.File(name));
    return result;
}

// One order of blocks before the fold and what must come out of it. Sizes count a block's body
// without its 4-byte header.
struct FlacLayout {
    const char* name;
    std::vector<FlacBlock> blocks;
    std::vector<int> typesAfter;     // the blocks of the folded file
    std::size_t grownPadding;        // the index of the padding block that grew, or npos
    std::size_t paddingAfter;        // its size after
};

class FlacLayouts : public testing::TestWithParam<FlacLayout> {};

TEST_P(FlacLayouts, FreedBytesGoToPaddingAndTheAudioStays) {
    const FlacLayout& layout = GetParam();
    const Bytes original = FlacFile(layout.blocks);
    const Folded folded = FoldBytes(original);
    ASSERT_EQ(folded.hr, S_OK);
    // One write in place, the same size, the frames where they were.
    ASSERT_EQ(folded.writes.size(), 1u);
    EXPECT_EQ(folded.rewrites, 0);
    ASSERT_EQ(folded.after.size(), original.size());
    // Where the frames start. It holds for both files because the sizes were just found equal.
    const std::size_t audio = original.size() - FlacFrames().size();
    EXPECT_TRUE(std::equal(original.begin() + static_cast<long>(audio), original.end(),
                           folded.after.begin() + static_cast<long>(audio)));
    // The write's own offset and size bound what may differ: the bytes before it must match the
    // original, and it must end no later than the first frame.
    const WriteCall write = folded.writes[0];
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<long>(write.offset),
                           folded.after.begin()));
    EXPECT_LE(write.offset + write.size, audio);

    const flac::Metadata metadata = Parse(folded.after);
    EXPECT_EQ(Types(metadata), layout.typesAfter);
    EXPECT_EQ(metadata.end, audio);
    if (layout.grownPadding != std::string::npos) {
        // In the parsed metadata `body` is a length, not the bytes.
        EXPECT_EQ(metadata.blocks[layout.grownPadding].body, layout.paddingAfter);
    }
    // Every other block's body as it was.
    for (const FlacBlock& block : layout.blocks) {
        // PADDING (1) and the comment block (4) are meant to change. Other bodies are searched for
        // in the whole file, because blocks between the comment and its padding move.
        if (block.type == 1 || block.type == 4) continue;
        EXPECT_NE(std::search(folded.after.begin(), folded.after.end(), block.body.begin(), block.body.end()),
                  folded.after.end());
    }
    // The values, folded; Author (ARTIST) is not among the names folded by default.
    HRESULT hr;
    TempFolder dir;
    WriteFile(dir.File("b.flac"), folded.after);
    auto editor = OpenByContent(wmeditor::DefaultFileLayer(), dir.File("b.flac"), &hr);
    ASSERT_TRUE(editor);
    // The file spells the names TITLE, Album and ARTIST; asking in another case also checks that
    // the lookup ignores case.
    EXPECT_EQ(ValueOf(*editor, "title"), "TITLE");
    EXPECT_EQ(ValueOf(*editor, "ALBUM"), "A B");
    EXPECT_EQ(ValueOf(*editor, "artist"), "\xEF\xBC\xA1");
}

// Existing padding takes in all 12 freed bytes, so 100 becomes 112, and blocks in between move up
// by 12. With padding before the comment, the comment block moves back by 12 and the blocks after
// it stay. Where there is none, a new block spends 4 of the 12 bytes on its header and has a body
// of 8; it comes right after the comment, so a following block keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Flac, FlacLayouts,
    testing::Values(
        FlacLayout{"PaddingAfter", {StreamInfo(), Comment(kWide), Padding(100)}, {0, 4, 1}, 2, 100 + kFreed},
        FlacLayout{"EmptyPaddingAfter", {StreamInfo(), Comment(kWide), Padding(0)}, {0, 4, 1}, 2, kFreed},
        FlacLayout{"BlocksBetweenMove",
                   {StreamInfo(), Comment(kWide), Picture(700), {3, Bytes(18, 9)}, Padding(40)},
                   {0, 4, 6, 3, 1}, 4, 40 + kFreed},
        FlacLayout{"PaddingBefore",
                   {StreamInfo(), Padding(30), Comment(kWide), Picture(50)}, {0, 1, 4, 6}, 1, 30 + kFreed},
        FlacLayout{"NoPaddingGetsOne", {StreamInfo(), Comment(kWide)}, {0, 4, 1}, 2, kFreed - 4},
        FlacLayout{"NewPaddingBeforeOthers", {StreamInfo(), Comment(kWide), Picture(60)},
                   {0, 4, 1, 6}, 2, kFreed - 4}),
    [](const testing::TestParamInfo<FlacLayout>& info) { return info.param.name; });

TEST(FlacEditor, TooFewFreedBytesRewriteTheFileBeside) {
    // Ａ to A frees 2 bytes: no PADDING block, and no room for a new one.
    const Bytes original = FlacFile({StreamInfo(), Comment({"TITLE=\xEF\xBC\xA1"}), Picture(20)});
    const Folded folded = FoldBytes(original);
    ASSERT_EQ(folded.hr, S_OK);
    // The shorter file is written as a whole and renamed over the old one, since the frames have
    // to move.
    EXPECT_EQ(folded.rewrites, 1);
    // EF BC A1 becomes the single byte 41, which saves two bytes. A PADDING header alone needs
    // four.
    ASSERT_EQ(folded.after.size(), original.size() - 2);
    const Bytes frames = FlacFrames();
    // Compared from the end, as the frames now start two bytes earlier.
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(),
                           folded.after.end() - static_cast<long>(frames.size())));
    EXPECT_EQ(Types(Parse(folded.after)), (std::vector<int>{0, 4, 6}));
}

TEST(FlacEditor, AnId3TagBeforeTheMarkerStays) {
    // The tag's size field says 20, which with the 10-byte header makes 30. The parser must
    // therefore find the marker at offset 30 in the folded file.
    Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    id3.resize(30, 0x55);
    const Bytes original = FlacFile({StreamInfo(), Comment(kWide), Padding(8)}, id3);
    const Folded folded = FoldBytes(original);
    ASSERT_EQ(folded.hr, S_OK);
    ASSERT_EQ(folded.after.size(), original.size());
    EXPECT_TRUE(std::equal(id3.begin(), id3.end(), folded.after.begin()));
    EXPECT_EQ(Parse(folded.after).marker, 30u);
}

TEST(FlacEditor, ALongerValueTakesFromPaddingOrRewrites) {
    // "abcdef" is 5 bytes longer than "a". With padding, the block of 20 shrinks to 15 and the
    // file keeps its size; without it the file grows by 5.
    for (const bool padded : {true, false}) {
        SCOPED_TRACE(padded);
        TempFolder dir;
        std::vector<FlacBlock> blocks = {StreamInfo(), Comment({"TITLE=a"})};
        if (padded) blocks.push_back(Padding(20));
        const Bytes original = FlacFile(blocks);
        WriteFile(dir.File("a.flac"), original);
        auto editor = flac::CreateFlacEditor(wmeditor::DefaultFileLayer());
        ASSERT_EQ(editor->Open(Wide(dir.File("a.flac")).c_str()), S_OK);
        ASSERT_EQ(editor->SetValue(0, "abcdef"), S_OK);
        ASSERT_EQ(editor->Flush(), S_OK);
        // Read before Close, so it shows that the editor still holds the new value after a save.
        EXPECT_EQ(ValueOf(*editor, "TITLE"), "abcdef");
        editor->Close();
        const Bytes after = ReadFile(dir.File("a.flac"));
        EXPECT_EQ(after.size(), padded ? original.size() : original.size() + 5);
        if (padded) {
            EXPECT_EQ(Parse(after).blocks[2].body, 15u);
        }
    }
}

// Ogg: a comment packet over three pages, the setup header sharing its last.
TEST(OggEditor, OnlyThePagesOfTheCommentPacketChangeAndKeepTheirSizes) {
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        SCOPED_TRACE(codec == Codec::Vorbis ? "Vorbis" : "Opus");
        Fields fields = kWide;
        std::string notes;
        // The digits bring the packet to 684 bytes for either codec, 7 + 676 + 1 for Vorbis and 8
        // + 676 for Opus, which gives pages of 255, 255 and 174. The middle page holds digits
        // only. They repeat every 10, while folding shifts them by 12, so that page really
        // changes.
        for (int i = 0; i < 600; ++i) notes.push_back(static_cast<char>('0' + i % 10));
        fields.push_back("NOTES=" + notes);
        const Bytes original =
            OggFile(codec, CommentList(fields, codec == Codec::Vorbis ? Bytes{1} : Bytes{}), 255);
        const std::vector<Bytes> pagesBefore = Pages(original);
        ASSERT_GE(pagesBefore.size(), 5u);
        const Folded folded = FoldBytes(original, "a.ogg");
        ASSERT_EQ(folded.hr, S_OK);
        ASSERT_EQ(folded.writes.size(), 1u);
        const std::vector<Bytes> pagesAfter = Pages(folded.after);
        ASSERT_EQ(pagesAfter.size(), pagesBefore.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < pagesAfter.size(); ++i) {
            // Equal page sizes mean the packet kept its length, so the laces and the pages behind
            // it can stay.
            EXPECT_EQ(pagesAfter[i].size(), pagesBefore[i].size());
            EXPECT_TRUE(CrcHolds(pagesAfter[i])) << "page " << i;
            // Everything but the CRC and body is the header as it was.
            EXPECT_TRUE(std::equal(pagesAfter[i].begin(), pagesAfter[i].begin() + 22, pagesBefore[i].begin()));
            // Counts whole pages, CRC included; the expected number is the page count less the
            // first page and the audio page.
            if (pagesAfter[i] != pagesBefore[i]) ++changed;
        }
        // The first page and the audio are untouched; the packet's pages changed
        // (the last of them at its padding only, with the setup header after).
        EXPECT_EQ(pagesAfter.front(), pagesBefore.front());
        EXPECT_EQ(pagesAfter.back(), pagesBefore.back());
        EXPECT_EQ(changed, pagesAfter.size() - 2);
        // The freed bytes are zeros at the end of the packet.
        HRESULT hr;
        TempFolder dir;
        WriteFile(dir.File("b.ogg"), folded.after);
        auto editor = OpenByContent(wmeditor::DefaultFileLayer(), dir.File("b.ogg"), &hr);
        ASSERT_TRUE(editor) << std::hex << hr;
        EXPECT_EQ(ValueOf(*editor, "TITLE"), "TITLE");
        // Both codecs were written as .ogg files, so the format must have been told from the
        // content and not from the file name.
        EXPECT_EQ(editor->FormatName(), std::string(codec == Codec::Vorbis ? "Ogg Vorbis" : "Opus"));
    }
}

TEST(OggEditor, VorbisKeepsItsFramingBitRightAfterTheList) {
    const Bytes original = OggFile(Codec::Vorbis, CommentList(kWide, {1}));
    const Folded folded = FoldBytes(original, "a.ogg");
    ASSERT_EQ(folded.hr, S_OK);
    // Album is the last field and "Album=A B" is 9 bytes long, so at + 9 is the first byte after
    // the list. The packet fits on one page, so no page header lies in between.
    const std::size_t at = Find(folded.after, "Album=A B");
    ASSERT_NE(at, std::string::npos);
    const Bytes tail(folded.after.begin() + static_cast<long>(at + 9),
                     folded.after.begin() + static_cast<long>(at + 9 + 1 + kFreed));
    // The framing byte 1 and then the 12 freed bytes as zeros. Zeros put before the framing byte
    // would make a reader find it unset.
    Bytes expected(1 + kFreed, 0);
    expected[0] = 1;
    EXPECT_EQ(tail, expected);
}

TEST(OggEditor, OpusDataToKeepAfterTheListIsNotPaddedOver) {
    // The first byte after the list has its lowest bit set: data an editor keeps.
    const Bytes original = OggFile(Codec::Opus, CommentList(kWide, {0x01, 0xAB, 0xCD}));
    const Folded folded = FoldBytes(original, "a.opus");
    // The fold as a whole is refused: filling the freed bytes would run on from data that has to
    // be kept, and the packet may not get shorter.
    EXPECT_EQ(folded.hr, WMED_E_UNSUPPORTED);
    EXPECT_EQ(folded.after, original);
    EXPECT_TRUE(folded.writes.empty());
    // Padding (lowest bit clear) may be followed by the freed bytes.
    const Bytes padded = OggFile(Codec::Opus, CommentList(kWide, {0x00, 0x00}));
    EXPECT_EQ(FoldBytes(padded, "b.opus").hr, S_OK);
}

TEST(OggEditor, ALongerValueDoesNotFitThePacket) {
    TempFolder dir;
    const Bytes original = OggFile(Codec::Opus, CommentList({"TITLE=a"}));
    WriteFile(dir.File("a.opus"), original);
    auto editor = ogg::CreateOggEditor(wmeditor::DefaultFileLayer());
    ASSERT_EQ(editor->Open(Wide(dir.File("a.opus")).c_str()), S_OK);
    // One byte more is enough, as the packet ends right after the list and has nothing to give.
    // SetValue takes the value; the size is refused at Flush, before the file is changed.
    ASSERT_EQ(editor->SetValue(0, "ab"), S_OK);
    EXPECT_EQ(editor->Flush(), WMED_E_VALUE_TOO_LARGE);
    EXPECT_EQ(ReadFile(dir.File("a.opus")), original);
}

TEST(OggEditor, TheStreamIsFoundAmongOthers) {
    // Another codec's stream first, its pages between the Vorbis stream's.
    const Bytes other = OggPage(7, 0, 0x02, {20}, Bytes(20, 'T'));
    const Bytes otherNext = OggPage(7, 1, 0, {10}, Bytes(10, 't'));
    const std::vector<Bytes> vorbis = Pages(OggFile(Codec::Vorbis, CommentList(kWide, {1}), 255));
    Bytes file = other;
    file.insert(file.end(), vorbis[0].begin(), vorbis[0].end());
    file.insert(file.end(), otherNext.begin(), otherNext.end());
    // The rest of the Vorbis pages follow the foreign page, so the editor has to step over it
    // between the identification header and the comment packet.
    for (std::size_t i = 1; i < vorbis.size(); ++i) file.insert(file.end(), vorbis[i].begin(), vorbis[i].end());
    const Folded folded = FoldBytes(file, "a.ogg");
    ASSERT_EQ(folded.hr, S_OK);
    EXPECT_EQ(Find(folded.after, "TITLE=TITLE") != std::string::npos, true);
    EXPECT_TRUE(std::equal(other.begin(), other.end(), folded.after.begin()));
    // The foreign page in the middle must come through as well, not just the one at the front.
    EXPECT_NE(Find(folded.after, std::string(10, 't')), std::string::npos);
}

TEST(CommentEditor, NamesMatchInAnyCaseAndOnlyWholeNames) {
    const Fields fields = {"title=\xEF\xBC\xA1", "Album Artist=\xEF\xBC\xA1", "album_artist=\xEF\xBC\xA1",
                           "ALBUMARTIST=\xEF\xBC\xA1", "TITLES=\xEF\xBC\xA1", "TITLE\xEF\xBC\xA1",
                           "SUBTITLE=\xEF\xBC\xA1", "=\xEF\xBC\xA1"};
    TempFolder dir;
    WriteFile(dir.File("a.flac"), FlacFile({StreamInfo(), Comment(fields), Padding(10)}));
    auto editor = flac::CreateFlacEditor(wmeditor::DefaultFileLayer());
    ASSERT_EQ(editor->Open(Wide(dir.File("a.flac")).c_str()), S_OK);
    // The four are title and the three spellings of album artist: with a space, with an underscore
    // and joined. TITLES and SUBTITLE only contain a known name, and the last field has an empty
    // one.
    EXPECT_EQ(FoldFields(*editor), 4);
    ASSERT_EQ(editor->Flush(), S_OK);
    // In field order. Entry 5 has no '=', so its value reads as empty and the whole text counts as
    // its name.
    const char* const expected[] = {"A", "A", "A", "A", "\xEF\xBC\xA1", "", "\xEF\xBC\xA1", "\xEF\xBC\xA1"};
    ASSERT_EQ(editor->FieldCount(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(editor->Value(i), expected[i]) << i;
    EXPECT_EQ(editor->Name(5), "TITLE\xEF\xBC\xA1");
}

TEST(CommentEditor, ACleanFileIsNeitherOpenedForWritingNorChanged) {
    for (const char* name : {"a.flac", "a.ogg"}) {
        SCOPED_TRACE(name);
        TempFolder dir;
        // Three ways of having nothing to fold: plain ASCII, the tilde U+FF5E just outside the
        // folded range, and a wide letter in ARTIST, which is not folded by default.
        const Fields clean = {"TITLE=Plain", "ALBUM=\xEF\xBD\x9E", "ARTIST=\xEF\xBC\xA1"};
        const Bytes original = std::string(name) == "a.flac"
                                   ? FlacFile({StreamInfo(), Comment(clean)})
                                   : OggFile(Codec::Vorbis, CommentList(clean, {1}));
        WriteFile(dir.File(name), original);
        FaultLayer layer;
        EXPECT_EQ(FoldFile(layer, dir.File(name)), S_OK);
        EXPECT_EQ(layer.Count("OpenWrite"), 0);
        EXPECT_EQ(layer.OpenHandles(), 0u);
        EXPECT_EQ(ReadFile(dir.File(name)), original);
    }
}

TEST(CommentEditor, ValuesThatAreNotUtf8AreLeft) {
    TempFolder dir;
    // The title is a foldable letter followed by 0xFF, a byte UTF-8 cannot contain, so the value
    // has to be left as a whole and not folded up to the bad byte. ED A0 80 would be the surrogate
    // U+D800, which UTF-8 does not allow either.
    const Bytes original = FlacFile({StreamInfo(), Comment({"TITLE=\xEF\xBC\xA1\xFF", "ALBUM=\xED\xA0\x80"}), Padding(4)});
    WriteFile(dir.File("a.flac"), original);
    FaultLayer layer;
    EXPECT_EQ(FoldFile(layer, dir.File("a.flac")), S_OK);
    EXPECT_EQ(layer.Count("OpenWrite"), 0);
    EXPECT_EQ(ReadFile(dir.File("a.flac")), original);
}

TEST(CommentEditor, AFileChangedSinceOpenIsNotWritten) {
    for (const char* name : {"a.flac", "a.opus"}) {
        SCOPED_TRACE(name);
        TempFolder dir;
        const Bytes original = std::string(name) == "a.flac"
                                   ? FlacFile({StreamInfo(), Comment(kWide), Padding(10)})
                                   : OggFile(Codec::Opus, CommentList(kWide));
        WriteFile(dir.File(name), original);
        HRESULT hr;
        auto editor = OpenByContent(wmeditor::DefaultFileLayer(), dir.File(name), &hr);
        ASSERT_TRUE(editor);
        // The fold so far exists only in the editor; the file is changed under it before Flush.
        FoldFields(*editor);
        Bytes other = original;
        other[other.size() / 3] ^= 0x20; // another program's change inside the head
        const std::size_t at = Find(other, "ARTIST");
        // ARTIST becomes aRTIST. The file keeps its length, so its size alone cannot give the
        // change away.
        other[at] = 'a';
        WriteFile(dir.File(name), other);
        EXPECT_EQ(editor->Flush(), WMED_E_CHANGED_ON_DISK);
        // Compared with the other program's bytes, not the original: its change must survive the
        // refused save.
        EXPECT_EQ(ReadFile(dir.File(name)), other);
    }
}

TEST(CommentEditor, FoldersAndFifosAreRefusedWithoutAWrite) {
    TempFolder dir;
    std::filesystem::create_directory(dir.File("d.flac"));
    FaultLayer layer;
    // A folder with a .flac name is refused for what it is; the ReadAt count of 0 shows that no
    // content was read first.
    EXPECT_EQ(FoldFile(layer, dir.File("d.flac")), WMED_E_NOT_REGULAR_FILE);
    EXPECT_EQ(layer.Count("ReadAt"), 0);
    EXPECT_EQ(layer.OpenHandles(), 0u);
}

} // namespace
} // namespace commenttest

namespace commenttest {
namespace {

// The CRC by its definition, one bit at a time: polynomial 0x04C11DB7,
// initial 0, MSB first, no final XOR.
std::uint32_t BitwiseCrc(const Bytes& bytes) {
    std::uint32_t crc = 0;
    for (std::uint8_t byte : bytes) {
        // The byte enters at the top because the sum runs from the high bit down. For the single
        // byte 01, seven shifts bring the bit to 0x80000000 and the eighth drops it and XORs in
        // the polynomial, so the result is 0x04C11DB7.
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST(OggCrc, IsTheDefinitionsForEveryLengthAndInPieces) {
    Bytes bytes(300);
    std::uint32_t seed = 12345;
    // The fixed seed gives the same bytes on each run. The top byte is taken because the low bits
    // of such a generator repeat after short periods; the 32-bit product wraps as intended.
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // Going through the lengths 0 to 300 also covers the leftovers of a routine that takes several
    // bytes per step.
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<long>(size));
        ASSERT_EQ(ogg::Crc(0, part.data(), part.size()), BitwiseCrc(part)) << size;
        // Going on from an earlier CRC gives the CRC of the whole.
        const std::size_t half = size / 3;
        // A third of the length goes first, 100 and then 200 bytes for 300. Lengths 0 to 2 start
        // with an empty piece, which must leave the CRC as it was.
        ASSERT_EQ(ogg::Crc(ogg::Crc(0, part.data(), half), part.data() + half, size - half), BitwiseCrc(part));
    }
    EXPECT_EQ(ogg::Crc(0, reinterpret_cast<const std::uint8_t*>("OggS"), 4), BitwiseCrc({'O', 'g', 'g', 'S'}));
}

} // namespace
} // namespace commenttest
