// The values the MP4 editor finds: every data atom of every item of every ilst
// (in each udta of moov), with its item, copy and type; UTF-8 and UTF-16 text
// read and set; atoms with 64-bit sizes, and a moov that runs to the end of
// the file.
#include <gtest/gtest.h>

#include "fault_layer.h"
#include "metadata_editor.h"
#include "mp4_builder.h"
#include "mp4_session.h"

namespace {

using mp4test::Atom;
using mp4test::Bytes;
using mp4test::Cat;
using mp4test::Data;
using mp4test::Item;
using mp4test::Text;

const std::string kWide = "\xEF\xBC\xA1\xE3\x80\x80\xEF\xBC\xA2"; // Ａ　Ｂ
const Bytes kWide16 = {0xFF, 0x21, 0x30, 0x00, 0xFF, 0x22};       // the same, UTF-16BE

Bytes Udta(const Bytes& items, bool wide) {
    return Atom("udta", Atom("meta", Cat({Bytes(4, 0), Atom("hdlr", Bytes(25, 0)), Atom("ilst", items, wide)}), wide));
}

Bytes TwoCopies(bool moovToEnd) {
    const Bytes first = Cat({Item("\xA9nam", {Data(1, Text(kWide)), Data(1, Text("plain"))}),
                             Item("aART", {Data(2, kWide16)})});
    const Bytes second = Item("\xA9" "alb", {Data(1, Text(kWide))});
    Bytes moov = Atom("moov", Cat({Atom("mvhd", Bytes(100, 0)), Udta(first, false), Udta(second, true)}));
    if (moovToEnd) std::fill(moov.begin(), moov.begin() + 4, 0);
    return Cat({Atom("ftyp", Text("M4A \0\0\0\0")), Atom("mdat", Bytes(16, 9)), moov});
}

TEST(Mp4Values, EveryDataAtomOfEveryIlstWithItsItemCopyAndType) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, TwoCopies(false));
    mp4::Mp4Editor editor;
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    const auto& values = editor.Values();
    ASSERT_EQ(values.size(), 4u);
    const std::uint32_t items[] = {mp4::FourCC("\xA9nam"), mp4::FourCC("\xA9nam"), mp4::FourCC("aART"),
                                   mp4::FourCC("\xA9" "alb")};
    const std::uint32_t copies[] = {0, 0, 0, 1};
    const std::uint32_t types[] = {1, 1, 2, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(values[i].item, items[i]) << i;
        EXPECT_EQ(values[i].copy, copies[i]) << i;
        EXPECT_EQ(values[i].type, types[i]) << i;
    }
    mp4::Text text;
    ASSERT_EQ(editor.GetText(2, &text), S_OK);
    EXPECT_EQ(text, mp4::Text(u"Ａ　Ｂ"));
    ASSERT_EQ(editor.GetText(1, &text), S_OK);
    EXPECT_EQ(text, mp4::Text(u"plain"));
}

TEST(Mp4Values, EveryCopyIsFoldedAndSaved) {
    for (const bool toEnd : {false, true}) {
        TempFolder dir;
        const auto path = dir.File("a.m4a");
        const Bytes original = TwoCopies(toEnd);
        WriteFile(path, original);
        mp4::Mp4Editor editor;
        ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
        EXPECT_EQ(mp4test::FoldValues(editor), 3);
        ASSERT_EQ(editor.Flush(), S_OK);
        EXPECT_EQ(ReadFile(path).size(), original.size()) << toEnd;
        mp4::Mp4Editor reader;
        ASSERT_EQ(reader.Open(Wide(path).c_str()), S_OK);
        EXPECT_EQ(mp4test::ValueTexts(reader),
                  (std::vector<std::string>{"\xA9nam=A B", "\xA9nam=plain", "aART=A B", "\xA9" "alb=A B"}));
        // The UTF-16 value kept its length: the fold wrote its units in place.
        mp4::Text text;
        ASSERT_EQ(reader.GetText(2, &text), S_OK);
        EXPECT_EQ(reader.Values()[2].bytes, 6u);
    }
}

TEST(Mp4Values, SetTextRefusesWhatItsEncodingCannotHold) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, TwoCopies(false));
    mp4::Mp4Editor editor;
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    const WCHAR lone[] = {0xD800, u'x'};
    EXPECT_EQ(editor.SetText(0, lone, 2), WMED_E_BAD_VALUE);
    EXPECT_EQ(editor.SetText(2, lone, 2), WMED_E_BAD_VALUE);
    EXPECT_EQ(editor.SetText(9, lone, 1), E_INVALIDARG);
    const WCHAR pair[] = {0xD83D, 0xDE00};
    ASSERT_EQ(editor.SetText(0, pair, 2), S_OK);
    mp4::Text text;
    ASSERT_EQ(editor.GetText(0, &text), S_OK);
    EXPECT_EQ(text, mp4::Text(pair, 2));
    EXPECT_EQ(editor.Close(), S_OK);
    EXPECT_EQ(editor.Close(), WMED_E_NO_FILE);
    EXPECT_EQ(editor.Flush(), WMED_E_NO_FILE);
}

} // namespace

namespace {

// Open reads a page at the start, a page where moov begins when it lies past
// the first (the atom headers of the top level and of moov are found there),
// and the udta from that page; the media data is never read.
TEST(Mp4Values, OpenReadsAPageForTheHeadersAndNothingOfTheMedia) {
    struct Case {
        bool moovFirst;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, {"OpenRead", "Stat", "ReadAt", "ReadAt"}},
        {true, {"OpenRead", "Stat", "ReadAt"}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const auto path = dir.File("a.m4a");
        mp4test::Layout layout;
        layout.moovFirst = c.moovFirst;
        layout.chunkBytes = 256 * 1024; // a MiB of media
        WriteFile(path, mp4test::BuildFile(layout, {Item("\xA9nam", {Data(1, Text(kWide))})}));
        FaultLayer layer;
        mp4::Mp4Editor editor(layer);
        ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
        EXPECT_EQ(layer.calls, c.calls) << c.moovFirst;
        ASSERT_EQ(editor.Values().size(), 1u);
        layer.Reset();
        EXPECT_EQ(editor.Close(), S_OK);
        EXPECT_EQ(layer.calls, std::vector<std::string>{"Close"});
    }
}

} // namespace
