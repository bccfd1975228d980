// The ID3v2 editor with built tags: values in every version and encoding, the
// exact span a save writes, the padding that a shorter UTF-8 frame feeds, the
// damaged and hostile tags it passes over unchanged, and a fault at every
// step of a read and a save leaving the file whole or untouched.
#include <gtest/gtest.h>

#include <algorithm>

#include <metadata_editor.h>

#include "fault_layer.h"
#include "fold_to_half_width.h"
#include "id3_builder.h"
#include "id3_editor.h"
#include "temp_folder.h"

using namespace id3test;
using id3::Id3Editor;

namespace {

// Writes built tags to a temporary song.mp3, opens them with Id3Editor, and compares the file
// afterwards with its earlier bytes. A fold takes units from GetValue, changes them in place with
// FoldToHalfWidth, hands them to SetValue and leaves the writing to Flush. The last test records
// the calls of an undisturbed run, then repeats the run with a fault armed at each of them. Both
// titles hold the same nine characters, 18 bytes in UTF-16 and 27 in UTF-8.
const std::u16string kTitle16 = u"ＴＩＴＬＥ　Ｏｎｅ";
const std::string kTitle8 = "ＴＩＴＬＥ　Ｏｎｅ";

std::u16string Units(const Id3Editor& editor, std::size_t index) {
    std::vector<WCHAR> units;
    editor.GetValue(index, &units);
    return std::u16string(units.begin(), units.end());
}

// Folds every value of the editor's open tag that can be set; the number set.
int FoldEvery(Id3Editor* editor) {
    int set = 0;
    for (std::size_t i = 0; i < editor->ValueCount(); ++i) {
        std::vector<WCHAR> units;
        editor->GetValue(i, &units);
        // FoldToHalfWidth gets the terminating zero in its count; SetValue does not, hence size()
        // - 1 below.
        units.push_back(0);
        // A value counts when the fold changed it and the editor took it, so a result of 0 can
        // mean nothing wide or everything refused.
        if (FoldToHalfWidth(units.data(), units.size()) &&
            editor->SetValue(i, units.data(), units.size() - 1) == id3::SetResult::Set)
            ++set;
    }
    return set;
}

// One test file in its own temporary folder. `folder` must stay declared before `path`: members
// are initialised in declaration order, and the path is built from the folder.
struct FileCase {
    TempFolder folder;
    std::filesystem::path path;
    Bytes original;
    explicit FileCase(const Bytes& bytes) : path(folder.File("song.mp3")), original(bytes) {
        WriteFile(path, bytes);
    }
};

} // namespace

// Checks the frame id, text and hold of each value. Held values must still read: the Latin-1 byte
// 0xE9 comes back as U+00E9, and a read-only frame still shows its text.
TEST(Id3Values, EveryVersionAndEncodingReadsAsUtf16) {
    struct Case {
        const char* what;
        Bytes tag;
        const char* frame;
        std::vector<std::u16string> values;
        id3::Hold hold;
    };
    const Case cases[] = {
        {"2.2 UTF-16", Tag(2, {Frame(2, "TT2", Utf16Text({kTitle16}))}, 0), "TT2", {kTitle16},
         id3::Hold::None},
        {"2.3 UTF-16 BE mark, two values",
         Tag(3, {Frame(3, "TIT2", Utf16Text({u"Ａ", u"Ｂ"}, true))}, 8), "TIT2", {u"Ａ", u"Ｂ"},
         id3::Hold::None},
        {"2.4 UTF-16BE", Tag(4, {Frame(4, "TALB", [] { Bytes d{2}; Append(&d, Utf16(u"Ｘ", true)); return d; }())}, 4),
         "TALB", {u"Ｘ"}, id3::Hold::None},
        {"2.4 UTF-8, terminated", Tag(4, {Frame(4, "TPE2", [] { Bytes d = Utf8Text({"ｚ"}); d.push_back(0); return d; }())}, 0),
         "TPE2", {u"ｚ"}, id3::Hold::None},
        {"2.3 ISO-8859-1", Tag(3, {Frame(3, "TIT2", Bytes{0, 'a', 0xE9})}, 0), "TIT2", {u"a\u00e9"},
         id3::Hold::Latin1},
        {"2.4 read-only", Tag(4, {Frame(4, "TIT2", Utf8Text({"x"}), 0x1000)}, 0), "TIT2", {u"x"},
         id3::Hold::ReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileCase file([&] { Bytes b = c.tag; Append(&b, Audio()); return b; }());
        Id3Editor editor;
        ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
        ASSERT_EQ(editor.ValueCount(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_STREQ(editor.Info(i).frame, c.frame);
            EXPECT_EQ(editor.Info(i).hold, c.hold);
            EXPECT_EQ(Units(editor, i), c.values[i]);
        }
    }
}

// Folding UTF-16 keeps the length of this text, so no frame has to move. The tag header takes 10
// bytes and TPE1 15, so TIT2 starts at 25 and its text at 38, after the frame header, the encoding
// byte and the byte order mark. All nine units change, the first from 34 FF to 54 00, so the one
// write is 18 bytes at offset 38.
TEST(Id3Save, Utf16FoldWritesOnlyTheChangedSpanWithOneWrite) {
    const Bytes frame = Frame(3, "TIT2", Utf16Text({kTitle16}));
    Bytes bytes = Tag(3, {Frame(3, "TPE1", Utf16Text({u"ａ"})), frame}, 100);
    const std::size_t tagSize = bytes.size();
    Append(&bytes, Audio());
    FileCase file(bytes);
    FaultLayer layer;
    Id3Editor editor(layer);
    ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
    // Only TIT2 (index 1) is asked for.
    std::vector<WCHAR> units;
    editor.GetValue(1, &units);
    units.push_back(0);
    ASSERT_TRUE(FoldToHalfWidth(units.data(), units.size()));
    ASSERT_EQ(editor.SetValue(1, units.data(), units.size() - 1), id3::SetResult::Set);
    wmeditor::FileStat stat;
    std::uint64_t offset = 0;
    Bytes before, written;
    ASSERT_EQ(editor.PendingSave(&stat, &offset, &before, &written), S_OK);
    // Forgets the calls of Open, so that only Flush's writes are counted.
    layer.Reset();
    ASSERT_EQ(editor.Flush(), S_OK);
    ASSERT_EQ(layer.writes.size(), 1u);
    // The pending save is exactly the write.
    EXPECT_EQ(layer.writes[0].offset, offset);
    EXPECT_EQ(layer.writes[0].size, written.size());
    EXPECT_EQ(before, Bytes(bytes.begin() + offset, bytes.begin() + offset + before.size()));
    EXPECT_EQ(stat.size, bytes.size());
    const Bytes after = ReadFile(file.path);
    ASSERT_EQ(after.size(), bytes.size());
    // Finds the changed span from the file itself. `first` starts at the end, so a file with no
    // difference would fail the offset check below.
    std::size_t first = after.size(), last = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != bytes[i]) {
            first = std::min(first, i);
            last = i;
        }
    EXPECT_EQ(layer.writes[0].offset, first);
    EXPECT_EQ(layer.writes[0].size, last - first + 1);
    EXPECT_LT(last, tagSize);
    Id3Editor check;
    ASSERT_EQ(check.Open(Wide(file.path).c_str()), S_OK);
    EXPECT_EQ(Units(check, 1), u"TITLE One");
    EXPECT_EQ(Units(check, 0), u"ａ"); // not asked for
}

// Each full-width character takes three bytes in UTF-8 and one after the fold, so the title
// shrinks from 540 bytes to 180 and TPE1 from 6 to 2. The tag is built without padding and must
// keep its size, so the 364 freed bytes have to become padding behind the frames.
TEST(Id3Save, Utf8FoldMovesTheLaterFramesAndFeedsThePadding) {
    // The data length indicator of the frame that shrinks follows its size,
    // and frames written with plain 2.4 sizes stay so.
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain sizes" : "syncsafe sizes");
        std::string longTitle;
        // Up to 127, a size has the same four bytes in both forms. The TIT2 data of 545 bytes does
        // not: 00 00 04 21 syncsafe, 00 00 02 21 plain. It is still 185 after the fold, so
        // reopening can tell the form too.
        for (int i = 0; i < 20; ++i) longTitle += kTitle8; // over 127 bytes
        Bytes withLength = Syncsafe(static_cast<std::uint32_t>(Utf8Text({longTitle}).size()));
        Append(&withLength, Utf8Text({longTitle}));
        const Bytes before = Frame(4, "TPE1", Utf8Text({"ａｂ"}), 0, plain);
        const Bytes tag = Tag(4, {Frame(4, "TCON", Utf8Text({"Pop"}), 0, plain),
                                  Frame(4, "TIT2", withLength, 0x0001, plain),
                                  Frame(4, "COMM", Bytes{3, 'j', 'p', 'n', 0, 'x'}, 0, plain), before},
                              0);
        Bytes bytes = tag;
        Append(&bytes, Audio());
        FileCase file(bytes);
        Id3Editor editor;
        ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
        EXPECT_EQ(editor.tag().plainFrameSizes, plain);
        // The title and TPE1: TCON holds nothing wide, and COMM is not offered as a value, which
        // is why four frames give a ValueCount of 3.
        EXPECT_EQ(FoldEvery(&editor), 2);
        wmeditor::FileStat stat;
        std::uint64_t offset = 0;
        Bytes asRead, written;
        ASSERT_EQ(editor.PendingSave(&stat, &offset, &asRead, &written), S_OK);
        ASSERT_EQ(editor.Flush(), S_OK);
        const Bytes after = ReadFile(file.path);
        // The pending save is the one span that differs.
        Bytes expected = bytes;
        std::copy(written.begin(), written.end(), expected.begin() + offset);
        EXPECT_EQ(after, expected);
        // With both end bytes different, the span could not be shorter at either end.
        EXPECT_NE(asRead.front(), written.front());
        EXPECT_NE(asRead.back(), written.back());
        ASSERT_EQ(after.size(), bytes.size());
        // Header and the first frame as they were; the audio too.
        const std::size_t firstFrame = 10 + 10 + 4;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + firstFrame, bytes.begin()));
        EXPECT_TRUE(std::equal(after.begin() + tag.size(), after.end(), bytes.begin() + tag.size()));
        Id3Editor check;
        ASSERT_EQ(check.Open(Wide(file.path).c_str()), S_OK);
        EXPECT_EQ(check.tag().plainFrameSizes, plain);
        ASSERT_EQ(check.ValueCount(), 3u);
        std::u16string folded;
        for (int i = 0; i < 20; ++i) folded += u"TITLE One";
        EXPECT_EQ(Units(check, 1), folded);
        EXPECT_EQ(Units(check, 2), u"ab");
        EXPECT_GT(check.tag().paddingEnd - check.tag().framesEnd, 200u);
        const id3::Frame& title = check.tag().frames[1];
        const Bytes& now = ReadFile(file.path);
        // Skips the 10-byte frame header to reach the length indicator, which stays syncsafe even
        // where frame sizes are plain.
        EXPECT_EQ(Bytes(now.begin() + title.offset + 10, now.begin() + title.offset + 14),
                  Syncsafe(static_cast<std::uint32_t>(title.text.size())));
    }
}

// The text reads and folds, but SetValue must refuse it for the listed reason, and Flush then
// succeeds without changing the file. A tag with a footer has no padding for a shorter frame to
// feed. In the unsynchronised 2.3 tag the text's FF 00 is stored as FF 00 00, and the fold would
// remove the FF that called for the extra zero.
TEST(Id3Save, WhatTheTagCannotTakeIsLeftAndTheFileKeepsItsBytes) {
    struct Case {
        const char* what;
        Bytes tag;
        id3::SetResult result;
    };
    const Case cases[] = {
        {"2.4 footer, UTF-8", Tag(4, {Frame(4, "TIT2", Utf8Text({kTitle8}))}, 0, 0, true),
         id3::SetResult::NoRoom},
        {"2.4 unsynchronised UTF-8 frame",
         Tag(4, {Frame(4, "TIT2", Unsynchronise(Utf8Text({kTitle8})), 0x0002)}, 20),
         id3::SetResult::Unsynchronised},
        {"2.3 unsynchronised, a zero after FF that the fold removes",
         Tag(3, {Frame(3, "TIT2", Utf16Text({u"Ａ　"}))}, 10, 0x80), id3::SetResult::Unsynchronised},
        {"2.3 extended header with a CRC",
         [] {
             Bytes t = Tag(3, {Frame(3, "TIT2", Utf16Text({u"Ａ"}))}, 10);
             Bytes ext{0, 0, 0, 10, 0x80, 0, 0, 0, 0, 10, 1, 2, 3, 4};
             t.insert(t.begin() + 10, ext.begin(), ext.end());
             // The insertion adds 14 bytes, so the tag size, which leaves out the 10-byte header,
             // goes from 25 to 39.
             const Bytes size = Syncsafe(static_cast<std::uint32_t>(t.size() - 10));
             std::copy(size.begin(), size.end(), t.begin() + 6);
             t[5] |= 0x40;
             return t;
         }(),
         id3::SetResult::Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.tag;
        Append(&bytes, Audio());
        FileCase file(bytes);
        Id3Editor editor;
        ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
        ASSERT_EQ(editor.ValueCount(), 1u);
        std::vector<WCHAR> units;
        editor.GetValue(0, &units);
        units.push_back(0);
        ASSERT_TRUE(FoldToHalfWidth(units.data(), units.size()));
        EXPECT_EQ(editor.SetValue(0, units.data(), units.size() - 1), c.result);
        EXPECT_EQ(editor.Flush(), S_OK);
        EXPECT_EQ(ReadFile(file.path), bytes);
    }
}

// Bad structure, or neither tag nor audio, makes Open fail. A fault confined to a text frame lets
// it succeed, but nothing can be set. The file keeps its bytes either way.
TEST(Id3BadInput, DamagedAndHostileTagsArePassedOverUnchanged) {
    // The offsets used below: version at 3, flags at 5, tag size at 6, frame id at 10, frame size
    // at 14, data at 20, padding from 48 to 63.
    const Bytes good = Tag(4, {Frame(4, "TIT2", Utf8Text({kTitle8}))}, 16);
    auto with = [](Bytes b, std::size_t at, Bytes put) {
        std::copy(put.begin(), put.end(), b.begin() + at);
        return b;
    };
    struct Case {
        const char* what;
        Bytes tag;
        HRESULT open; // S_OK: opens, but nothing may be set
    };
    // The frames and padding take 54 bytes, so a frame size of 500 runs past them. The size 00 00
    // 81 00 fails in both forms: its high bit rules out syncsafe, and read plainly it is 33024.
    const Case cases[] = {
        {"tag size past the end of the file", with(good, 6, Syncsafe(1u << 20)), WMED_E_DAMAGED},
        {"a tag of 256 MiB", with(good, 6, {0x7F, 0x7F, 0x7F, 0x7F}), WMED_E_DAMAGED},
        {"header size not syncsafe", with(good, 6, {0, 0, 0x80, 0}), WMED_E_DAMAGED},
        {"frame size past the tag", with(good, 14, Syncsafe(500)), WMED_E_DAMAGED},
        {"frame size not syncsafe, nor plain", with(good, 14, {0, 0, 0x81, 0}), WMED_E_DAMAGED},
        {"frame of size 0", with(good, 14, {0, 0, 0, 0}), WMED_E_DAMAGED},
        {"junk in the padding", with(good, good.size() - 3, {1}), WMED_E_DAMAGED},
        {"a frame id that is no id", with(good, 10, {'t'}), WMED_E_DAMAGED},
        {"version 5", with(good, 3, {5}), WMED_E_DAMAGED},
        {"undefined header flags", with(good, 5, {0x01}), WMED_E_DAMAGED},
        {"extended header flag, none there", with(good, 5, {0x40}), WMED_E_DAMAGED},
        {"footer flag, no footer", with(good, 5, {0x10}), WMED_E_DAMAGED},
        {"a header cut short", Bytes{'I', 'D', '3', 4, 0}, WMED_E_DAMAGED},
        {"no tag, and no MPEG audio frame", Bytes{'R', 'I', 'F', 'F', 0, 0}, WMED_E_NOT_ASF},
        {"no tag, an MPEG frame with a reserved sample rate", Bytes{0xFF, 0xFB, 0x9C, 0x64}, WMED_E_NOT_ASF},
        {"2.3 unsynchronised, FF E0 left in it",
         [] { Bytes t = Tag(3, {Frame(3, "TIT2", Bytes{0, 0xFF, 0xE0})}, 4); t[5] = 0x80; return t; }(),
         WMED_E_DAMAGED},
        {"odd UTF-16 length", Tag(3, {Frame(3, "TIT2", Bytes{1, 0xFF, 0xFE, 0x21, 0xFF, 0x21})}, 4), S_OK},
        {"UTF-16 without its byte order mark", Tag(3, {Frame(3, "TIT2", [] { Bytes d{1}; Append(&d, Utf16(kTitle16, false)); return d; }())}, 4), S_OK},
        {"UTF-8 not well-formed", Tag(4, {Frame(4, "TIT2", Bytes{3, 0xEF, 0xBC, 0xA1, 0xC0, 0x80})}, 4), S_OK},
        {"an encoding no version has", Tag(4, {Frame(4, "TIT2", Bytes{7, 'a'})}, 4), S_OK},
        {"UTF-8 in a 2.3 tag", Tag(3, {Frame(3, "TIT2", Utf8Text({kTitle8}))}, 4), S_OK},
        {"extra bytes longer than the frame", Tag(4, {Frame(4, "TIT2", Bytes{0, 0}, 0x0001)}, 4), S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.tag;
        // In the header cut short, the audio's first byte, 0xFF, lands at offset 5, where the
        // flags belong.
        Append(&bytes, Audio(600));
        FileCase file(bytes);
        Id3Editor editor;
        EXPECT_EQ(editor.Open(Wide(file.path).c_str()), c.open);
        if (c.open == S_OK) {
            EXPECT_EQ(FoldEvery(&editor), 0);
            // The editor may list no value for the bad frame; one that it does list must be
            // Unreadable.
            for (std::size_t i = 0; i < editor.ValueCount(); ++i)
                EXPECT_EQ(editor.Info(i).hold, id3::Hold::Unreadable);
            EXPECT_EQ(editor.Flush(), S_OK);
        }
        EXPECT_EQ(ReadFile(file.path), bytes);
    }
}

// These four bytes pass as an MPEG frame header, unlike the 0x9C variant among the bad tags, whose
// two sample rate bits are both set. A missing tag is then a success with nothing to fold.
TEST(Id3Values, AnMp3WithNoTagOpensWithNoValues) {
    Bytes bytes{0xFF, 0xFB, 0x90, 0x64};
    Append(&bytes, Audio(400));
    FileCase file(bytes);
    Id3Editor editor;
    ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
    EXPECT_FALSE(editor.HasTag());
    EXPECT_EQ(editor.ValueCount(), 0u);
    EXPECT_EQ(editor.Flush(), S_OK);
    EXPECT_EQ(ReadFile(file.path), bytes);
}

TEST(Id3Save, AFileChangedSinceOpenIsNotWritten) {
    Bytes bytes = Tag(3, {Frame(3, "TIT2", Utf16Text({kTitle16}))}, 10);
    Append(&bytes, Audio());
    FileCase file(bytes);
    Id3Editor editor;
    ASSERT_EQ(editor.Open(Wide(file.path).c_str()), S_OK);
    ASSERT_EQ(FoldEvery(&editor), 1);
    Bytes changed = bytes;
    // Byte 30 lies in the title text, which starts at 23. The file keeps its size, so comparing
    // sizes alone would not reveal the change.
    changed[30] ^= 0x01; // another program writes the tag meanwhile
    WriteFile(file.path, changed);
    EXPECT_EQ(editor.Flush(), WMED_E_CHANGED_ON_DISK);
    EXPECT_EQ(ReadFile(file.path), changed);
}

// Every step of Open and Flush, every fault it can meet: the file is whole
// (the fold saved) or untouched, and no handle stays open. A short read is
// not the end of the file: the fold still happens.
TEST(Id3Faults, EveryStepOfAReadAndASaveLeavesTheFileWholeOrUntouched) {
    const Bytes tags[] = {
        Tag(3, {Frame(3, "TIT2", Utf16Text({kTitle16}))}, 30),
        Tag(4, {Frame(4, "TIT2", Utf8Text({kTitle8})), Frame(4, "TALB", Utf8Text({"ａ"}))}, 30),
        // Past the first read of 4 KiB: a second read for the rest.
        Tag(4, {Frame(4, "TIT2", Utf8Text({kTitle8}))}, 6000),
    };
    for (const Bytes& tag : tags) {
        Bytes bytes = tag;
        Append(&bytes, Audio(300));
        TempFolder folder;
        const auto path = folder.File("song.mp3");
        WriteFile(path, bytes);
        Bytes folded;
        std::vector<std::string> steps;
        {
            FaultLayer layer;
            Id3Editor editor(layer);
            ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
            FoldEvery(&editor);
            ASSERT_EQ(editor.Flush(), S_OK);
            // Copied while the editor is still alive, so calls made by its destructor would not be
            // among the steps that get a fault.
            steps = layer.calls;
            folded = ReadFile(path);
            // If the fold changed nothing, the checks below could not tell a saved file from an
            // untouched one.
            ASSERT_NE(folded, bytes);
        }
        for (std::size_t step = 0; step < steps.size(); ++step) {
            Op kind = Op::OpenRead;
            // Turns the recorded name back into its Op to choose the faults. The scan stops at
            // SyncDirectoryOf, so an Op placed after it would be taken for OpenRead.
            for (int k = 0; k <= static_cast<int>(Op::SyncDirectoryOf); ++k)
                if (steps[step] == OpName(static_cast<Op>(k))) kind = static_cast<Op>(k);
            for (Fault fault : FaultsFor(kind)) {
                if (fault == Fault::Stop || fault == Fault::StopMidway) continue; // the kill test's
                SCOPED_TRACE(std::string(steps[step]) + " #" + std::to_string(step) + " " + FaultName(fault));
                WriteFile(path, bytes);
                FaultLayer layer;
                layer.Arm(step, fault);
                HRESULT hr;
                {
                    // The inner scope destroys the editor before the file is read and the open
                    // handles are counted.
                    Id3Editor editor(layer);
                    hr = editor.Open(Wide(path).c_str());
                    if (SUCCEEDED(hr)) {
                        FoldEvery(&editor);
                        hr = editor.Flush();
                    }
                }
                const Bytes now = ReadFile(path);
                if (fault == Fault::ShortThenNoSpace) {
                    // A torn write whose undo met a full disk too: the one case
                    // the editor cannot mend (as for ASF); it says so.
                    EXPECT_EQ(WmedFailure(hr), WMED_E_WRITE);
                    EXPECT_EQ(now.size(), bytes.size());
                    EXPECT_TRUE(std::equal(now.begin() + tag.size(), now.end(), bytes.begin() + tag.size()));
                    continue;
                }
                EXPECT_TRUE(now == bytes || now == folded);
                // The result must match the disk: success exactly when the folded bytes are there,
                // so a failure has to leave the old ones.
                EXPECT_EQ(SUCCEEDED(hr), now == folded);
                if (fault == Fault::Short && kind == Op::ReadAt) {
                    EXPECT_EQ(now, folded);
                }
                EXPECT_EQ(layer.OpenHandles(), 0u);
            }
        }
    }
}
