// Damaged, hostile and non-media files: each named case is refused at Open
// with its code and never written; a sweep of every truncation and of three
// values at every byte of a small file passes each over byte-identical or
// saves it so that it opens again and needs no second fold; the limits hold
// at their edges; folders and FIFOs are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "metadata_editor.h"
#include "mp4_builder.h"
#include "mp4_limits.h"
#include "mp4_session.h"

namespace {

using mp4test::Atom;
using mp4test::Bytes;
using mp4test::Cat;
using mp4test::Data;
using mp4test::Item;
using mp4test::Text;

// Files that must pass as MP4 begin with this atom. The same lone mdat is expected to give
// WMED_E_NOT_ASF without it and WMED_E_DAMAGED with it.
const Bytes kFtyp = Atom("ftyp", Text("M4A \0\0\0\0isom"));
// Text that the fold changes, so a file that opens with it in a text value gives FoldSession
// something to save.
const std::string kWide = "\xEF\xBC\xB4\xEF\xBC\xA9";

Bytes Ilst(const Bytes& items) { return Atom("ilst", items); }
// The four zero bytes are the version and flags that come before a meta atom's children.
Bytes Meta(const Bytes& children) { return Atom("meta", Cat({Bytes(4, 0), children})); }
// The moov comes before the mdat and has no padding after it, so a udta that changed size would
// move the media bytes.
Bytes FileWithUdta(const Bytes& udtaBody) {
    return Cat({kFtyp, Atom("moov", Cat({Atom("mvhd", Bytes(100, 0)), Atom("udta", udtaBody)})),
                Atom("mdat", Bytes(32, 0x55))});
}
Bytes FileWithItems(const Bytes& items) { return FileWithUdta(Meta(Ilst(items))); }

// Opens, folds and flushes; returns Open's result. A file that is not saved
// must keep its bytes.
HRESULT FoldSession(const std::filesystem::path& path, const Bytes& original, std::string* problem) {
    // Callers pass `problem` in empty, and it is set only when a rule is broken. A failed Flush is
    // not reported by itself: it shows neither in the result nor in `problem` as long as the bytes
    // stayed the same.
    mp4::Mp4Editor editor;
    const HRESULT opened = editor.Open(Wide(path).c_str());
    if (FAILED(opened)) {
        if (ReadFile(path) != original) *problem = "a refused file changed";
        return opened;
    }
    const int folded = mp4test::FoldValues(editor);
    const HRESULT flushed = editor.Flush();
    editor.Close();
    const Bytes after = ReadFile(path);
    // Flush runs even when nothing was folded, and must then leave the file untouched.
    if ((FAILED(flushed) || folded == 0) && after != original) *problem = "a file not saved changed";
    if (SUCCEEDED(flushed) && folded > 0) {
        // A fresh editor reads the saved file from disk, so the check does not rest on what the
        // first editor still holds in memory.
        mp4::Mp4Editor reader;
        if (FAILED(reader.Open(Wide(path).c_str()))) *problem = "a saved file does not open";
        else if (mp4test::FoldValues(reader) != 0) *problem = "a saved file folds again";
    }
    return opened;
}

struct BadCase {
    const char* name;
    Bytes file;
    HRESULT open;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

std::vector<BadCase> BadCases() {
    // A sound, foldable item for the cases where only the atoms around it are broken: if Open let
    // one of them through, the fold would have something to write.
    const Bytes title = Item("\xA9nam", {Data(1, Text(kWide))});
    // Each size field is broken against a known bound. An atom header takes 8 bytes, so a size of
    // 5 is too small; a size of 1 means a 64-bit size follows, which makes the header 16 bytes, so
    // 12 is too small there. MdatPastTheFile declares 0x1000 = 4096 bytes where only 16 are left.
    return {
        {"Empty", {}, WMED_E_NOT_ASF},
        {"Text", Text("just some words in a file, nothing more"), WMED_E_NOT_ASF},
        {"AsfHeader", Cat({Bytes{0x30, 0x26, 0xB2, 0x75}, Bytes(40, 0)}), WMED_E_NOT_ASF},
        {"MdatWithoutMoov", Atom("mdat", Bytes(20, 1)), WMED_E_NOT_ASF},
        {"FtypWithoutMoov", Cat({kFtyp, Atom("mdat", Bytes(20, 1))}), WMED_E_DAMAGED},
        {"FtypPastTheFile", Cat({Bytes{0, 0, 1, 0}, Text("ftypM4A ")}), WMED_E_DAMAGED},
        {"SizeBelowHeader", Cat({kFtyp, Bytes{0, 0, 0, 5}, Text("moov")}), WMED_E_DAMAGED},
        {"WideSizeBelowHeader", Cat({kFtyp, Bytes{0, 0, 0, 1}, Text("moov"), Bytes{0, 0, 0, 0, 0, 0, 0, 12}}), WMED_E_DAMAGED},
        {"MdatPastTheFile", Cat({kFtyp, Bytes{0, 0, 0x10, 0}, Text("mdat"), Bytes(8, 0)}), WMED_E_DAMAGED},
        {"MoovChildPastMoov", Cat({kFtyp, Atom("moov", Cat({Bytes{0, 0, 1, 0}, Text("udta")}))}), WMED_E_DAMAGED},
        {"ZeroSizeInUdta", FileWithUdta(Cat({Bytes{0, 0, 0, 0}, Text("meta"), Bytes(8, 0)})), WMED_E_DAMAGED},
        {"MetaWithFlagsAndNoHandler", FileWithUdta(Atom("meta", Cat({Bytes{1, 0, 0, 0}, Ilst(title)}))), WMED_E_DAMAGED},
        {"MetaTooShort", FileWithUdta(Atom("meta", Bytes{0, 0})), WMED_E_DAMAGED},
        {"DataAtomTooShort", FileWithItems(Item("\xA9nam", {Atom("data", Bytes{0, 0, 0, 1})})), WMED_E_DAMAGED},
        {"ItemOfJunk", FileWithItems(Atom("\xA9nam", Text("not atoms at all here"))), WMED_E_DAMAGED},
        {"ItemPastIlst", FileWithItems(Cat({Bytes{0, 0, 0, 0x40}, Text("\xA9nam"), Data(1, Text(kWide))})), WMED_E_DAMAGED},
        {"JunkAtTheEndOfUdta", FileWithUdta(Cat({Meta(Ilst(title)), Bytes{1, 2, 3}})), WMED_E_DAMAGED},
        {"JunkAtTheEndOfIlst", FileWithItems(Cat({title, Bytes{0, 0, 0, 9}})), WMED_E_DAMAGED},
    };
}

class BadFile : public testing::TestWithParam<BadCase> {};

TEST_P(BadFile, IsRefusedAtOpenAndKeepsItsBytes) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    WriteFile(path, GetParam().file);
    std::string problem;
    EXPECT_EQ(FoldSession(path, GetParam().file, &problem), GetParam().open);
    EXPECT_EQ(problem, "");
}

// The names become part of the test names, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Mp4, BadFile, testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp4BadInput, ZeroBytesAtTheEndOfAContainerAreItsEnd) {
    // QuickTime ends a udta with a 32-bit zero.
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    // Unlike ZeroSizeInUdta, where a type and more bytes follow the zero size, here the four zero
    // bytes are the last in the udta.
    const Bytes file = FileWithUdta(Cat({Meta(Ilst(Item("\xA9nam", {Data(1, Text(kWide))}))), Bytes(4, 0)}));
    WriteFile(path, file);
    std::string problem;
    EXPECT_EQ(FoldSession(path, file, &problem), S_OK);
    EXPECT_EQ(problem, "");
    // FoldSession returns only Open's result, so this comparison is what proves that the title was
    // folded and saved.
    EXPECT_NE(ReadFile(path), file);
}

TEST(Mp4BadInput, SweepOfTruncationsAndChangedBytes) {
    mp4test::Layout layout;
    layout.moovFirst = true;
    const Bytes original = mp4test::BuildFile(
        layout, {Item("\xA9nam", {Data(1, Text(kWide))}), Item("aART", {Data(1, Text(kWide)), Data(1, Text("x"))})});
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    int files = 0, refused = 0, saved = 0;
    // The ASSERT inside leaves only this lambda, so the sweep goes on after a failure and reports
    // every bad file.
    auto one = [&](const Bytes& file) {
        WriteFile(path, file);
        std::string problem;
        const HRESULT opened = FoldSession(path, file, &problem);
        ++files;
        if (FAILED(opened)) ++refused;
        else if (ReadFile(path) != file) ++saved;
        // The number leads back to the input. With n original bytes, the truncation to size s is
        // file s + 1, and value k (from 0) at byte a is file n + 4a + k + 1.
        ASSERT_EQ(problem, "") << "file " << files;
    };
    for (std::size_t size = 0; size < original.size(); ++size)
        one(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size)));
    for (std::size_t at = 0; at < original.size(); ++at)
        for (const std::uint8_t value : {0x00, 0x01, 0x07, 0xFF}) {
            Bytes file = original;
            // Where the byte already has this value, the file is the undamaged original.
            file[at] = value;
            one(file);
        }
    std::printf("%d files: %d refused, %d saved, the rest left as they were\n", files, refused, saved);
    // These two guard against an empty sweep: if every file were refused, or none, the checks in
    // FoldSession would prove little.
    EXPECT_GT(refused, 0);
    EXPECT_GT(saved, 0);
}

TEST(Mp4BadInput, LimitsHoldAtTheirEdges) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    // moov's children: at the limit, and one past it.
    for (const std::size_t count : {mp4::kMaxMoovChildren, mp4::kMaxMoovChildren + 1}) {
        Bytes children;
        for (std::size_t i = 0; i < count; ++i) children = Cat({children, mp4test::Free(8)});
        const Bytes file = Cat({kFtyp, Atom("moov", children)});
        WriteFile(path, file);
        mp4::Mp4Editor editor;
        // At the limit the file opens even though its moov holds nothing but free atoms: neither
        // mvhd nor udta is needed for S_OK.
        EXPECT_EQ(editor.Open(Wide(path).c_str()), count > mp4::kMaxMoovChildren ? WMED_E_LIMIT : S_OK);
    }
    // Atoms parsed in the udta, one past the limit.
    {
        Bytes items;
        // Cat builds a new buffer on each call, which would be quadratic over this many atoms, so
        // they are appended to one reserved buffer.
        items.reserve(mp4::kMaxParsedAtoms * 8);
        const Bytes free = mp4test::Free(8);
        // The loop alone adds as many atoms as the limit allows; the meta and ilst wrapped around
        // them take the udta over it.
        for (std::size_t i = 0; i < mp4::kMaxParsedAtoms; ++i) items.insert(items.end(), free.begin(), free.end());
        const Bytes file = FileWithItems(items);
        WriteFile(path, file);
        mp4::Mp4Editor editor;
        EXPECT_EQ(editor.Open(Wide(path).c_str()), WMED_E_LIMIT);
    }
    // A udta past its limit, in a sparse file: refused before it is read.
    {
        const std::uint64_t udta = mp4::kMaxUdtaBytes + 8;
        Bytes head = kFtyp;
        // An atom's size counts its own 8-byte header, so moov is its only child, udta, plus 8.
        // Both sizes are written by hand as 32-bit big-endian numbers, because Atom would need the
        // whole body in memory.
        const std::uint64_t moov = udta + 8;
        for (int shift = 24; shift >= 0; shift -= 8) head.push_back(static_cast<std::uint8_t>(moov >> shift));
        head = Cat({head, Text("moov")});
        for (int shift = 24; shift >= 0; shift -= 8) head.push_back(static_cast<std::uint8_t>(udta >> shift));
        head = Cat({head, Text("udta")});
        WriteFile(path, head);
        // Extends the file to the end that moov declares. Without this the atoms would run past
        // the file, which is damage and not a limit.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kFtyp.size() + moov)), 0);
        mp4::Mp4Editor editor;
        EXPECT_EQ(editor.Open(Wide(path).c_str()), WMED_E_LIMIT);
    }
}

TEST(Mp4BadInput, FoldersAndFifosAreNotRegularFiles) {
    TempFolder dir;
    const auto fifo = dir.File("pipe.m4a");
    // Opening a FIFO to read normally blocks until a writer comes, and none does here, so an Open
    // that waited would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One editor serves all three calls, so a refused Open must leave it ready for the next.
    mp4::Mp4Editor editor;
    EXPECT_EQ(editor.Open(Wide(fifo).c_str()), WMED_E_NOT_REGULAR_FILE);
    EXPECT_EQ(editor.Open(Wide(dir.path()).c_str()), WMED_E_NOT_REGULAR_FILE);
    EXPECT_EQ(editor.Open(Wide(dir.File("absent.m4a")).c_str()), WMED_E_CANNOT_READ);
}

TEST(Mp4BadInput, ValuesThatAreNotTextAreNotChanged) {
    TempFolder dir;
    const auto path = dir.File("a.m4a");
    // The last item holds text that would fold, and its type ends in the same 1 as plain UTF-8
    // text. Only the high byte, the type set, tells them apart, so the whole type must be
    // compared.
    const Bytes file = FileWithItems(Cat({
        Item("\xA9nam", {Data(1, Bytes{0xEF, 0xBC})}),          // cut UTF-8
        Item("\xA9" "alb", {Data(1, Bytes{0xC0, 0xAF})}),       // overlong
        Item("aART", {Data(21, Bytes{0, 0, 0, 1})}),            // an integer
        Item("\xA9nam", {Data(0x01000001, Text(kWide))}),       // another type set
    }));
    WriteFile(path, file);
    mp4::Mp4Editor editor;
    ASSERT_EQ(editor.Open(Wide(path).c_str()), S_OK);
    // Unreadable values are still listed, and the second title item counts as a value of its own.
    ASSERT_EQ(editor.Values().size(), 4u);
    mp4::Text text;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(editor.GetText(i, &text), WMED_E_BAD_VALUE) << i;
    const WCHAR value[] = u"x";
    // Index 2 is the integer: valid new text must not replace a value of another type.
    EXPECT_EQ(editor.SetText(2, value, 1), WMED_E_BAD_VALUE);
    EXPECT_EQ(mp4test::FoldValues(editor), 0);
    // With no edit accepted, Flush has nothing to save and still succeeds.
    EXPECT_EQ(editor.Flush(), S_OK);
    EXPECT_EQ(ReadFile(path), file);
}

} // namespace
