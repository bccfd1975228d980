// The faults that other ASF readers and taggers have shipped, each as a named
// case: a file built with the fault in it goes through the whole pass, and
// must come out refused and byte-identical, or folded with nothing else
// touched. No case may crash, hang, or leave a file beside the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <set>

#include "asf_builder.h"
#include "pass_outcome.h"

using namespace asf;

namespace {

using asf_guids::kContentDescriptionObject;
using asf_guids::kDataObject;
using asf_guids::kExtendedContentDescriptionObject;
using asf_guids::kFilePropertiesObject;
using asf_guids::kHeaderObject;
using asf_guids::kLanguageListObject;
using asf_guids::kMetadataLibraryObject;
using asf_guids::kPaddingObject;
using asf_guids::kStreamPropertiesObject;

using Allowed = std::set<Outcome>;
const Allowed kRefused = {Outcome::Refused};
const Allowed kFolded = {Outcome::Folded};
// Rules a careful reader may either enforce or tolerate: refusing is safe, and
// so is folding when every other byte stays.
const Allowed kRefusedOrFolded = {Outcome::Refused, Outcome::Folded};

// The helpers below replace children by position: 2 is the header extension, 3 the content
// description, 4 the extended content description. A change of order here must be carried into
// them.
std::vector<Bytes> TypicalChildren() {
    return {FileProperties(), StreamProperties(), HeaderExtension({}),
            ContentDescription(kFullWidthTitle, u"Someone"),
            ExtendedContent({{u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}})};
}

Bytes WithExtension(const Bytes& extension) {
    auto children = TypicalChildren();
    children[2] = extension;
    return File(children);
}

// The size follows the object's 16-byte GUID, hence offset 16. Only the field changes; the file
// keeps its real length.
Bytes PokedHeaderSize(std::uint64_t size) {
    Bytes file = TypicalFile();
    Set64(file, 16, size);
    return file;
}

// Sets the size field of the first object with this GUID.
Bytes PokedSize(const AsfGuid& guid, std::uint64_t size, Bytes file = TypicalFile()) {
    // 30 is the length of the header object's fixed part, where its children begin. The size field
    // lies 16 bytes into the object found, after its GUID.
    Set64(file, Find(file, guid, 30) + 16, size);
    return file;
}

// An ASF object's GUID and size take 24 bytes, so an object of that length has no payload. 5000 of
// them add 120000 bytes to the header.
Bytes ManyPaddingObjects(std::size_t count) {
    auto children = TypicalChildren();
    for (std::size_t i = 0; i < count; ++i) children.push_back(Padding(24));
    return File(children);
}

// The stated title length is independent of the payload, so the two can disagree. The other four
// strings are given length 0.
Bytes CdWithLengths(std::uint16_t titleLength, const Bytes& payload) {
    auto children = TypicalChildren();
    const std::uint16_t lengths[5] = {titleLength, 0, 0, 0, 0};
    children[3] = ContentDescriptionRaw(lengths, payload);
    return File(children);
}

// A count given here is stated in place of the true number of descriptors, as when 1000 is claimed
// for one.
Bytes EcdWith(std::vector<Descriptor> descriptors, std::optional<std::uint16_t> count = {}) {
    auto children = TypicalChildren();
    children[4] = ExtendedContent(descriptors, count);
    return File(children);
}

Bytes WithTitle(const std::u16string& title) {
    auto children = TypicalChildren();
    children[3] = ContentDescription(title);
    return File(children);
}

Bytes LibraryInExtension(const std::vector<Record>& records, bool languageList = false) {
    Bytes inner;
    if (languageList) {
        Bytes list;
        // One entry, whose length byte counts bytes and not characters: "en-us" and its
        // terminating NUL are 6 UTF-16 units, which makes 12.
        Put16(list, 1);
        list.push_back(12);
        Append(list, Utf16(u"en-us"));
        Append(inner, Object(kLanguageListObject, list));
    }
    Append(inner, MetadataRecords(kMetadataLibraryObject, records));
    return WithExtension(HeaderExtension({inner}));
}

// The file is built by a function, so the bytes are made when the test runs and not while the
// table is initialized. An empty source means that no report is cited; it is printed only when the
// case fails.
struct Case {
    const char* name;
    const char* source; // where the fault was reported
    std::function<Bytes()> make;
    Allowed allowed;
};

// The sizes sit close to the limits. A header needs 30 bytes, so 29 is one short; any object needs
// 24, so 23 is one short. ~0ull - 15 is 2^64 - 16: added to an offset p in 64 bits it wraps round
// to p - 16, so a check of the sum against the end would pass. The padding object that claims 40
// bytes has 24 + 8 = 32, so it runs 8 past the extension's data.
const Case kCases[] = {
    {"HeaderSizeBelowItsFixedPart", "taglib#1441", [] { return PokedHeaderSize(29); }, kRefused},
    {"HeaderSizeZero", "taglib#1441", [] { return PokedHeaderSize(0); }, kRefused},
    {"HeaderSizePastFile", "", [] { return PokedHeaderSize(1u << 20); }, kRefused},
    {"HeaderSizeHuge", "TagLib d74689cb", [] { return PokedHeaderSize(~0ull); }, kRefused},
    {"ChildSizeZero", "mutagen#435", [] { return PokedSize(kContentDescriptionObject, 0); }, kRefused},
    {"ChildSize23", "mutagen#435", [] { return PokedSize(kContentDescriptionObject, 23); }, kRefused},
    {"ChildSizePastHeader", "", [] { return PokedSize(kStreamPropertiesObject, 5000); }, kRefused},
    {"ChildSizeWrapsTheOffset", "TagLib d74689cb",
     [] { return PokedSize(kStreamPropertiesObject, ~0ull - 15); }, kRefused},
    {"ExtensionChildSizeZero", "taglib#1426",
     [] { return WithExtension(HeaderExtension({Object(kPaddingObject, Bytes(8, 0), 0)})); }, kRefused},
    {"ExtensionChildSize23", "music-metadata#2624",
     [] { return WithExtension(HeaderExtension({Object(kPaddingObject, Bytes(8, 0), 23)})); }, kRefused},
    {"ExtensionChildPastData", "",
     [] { return WithExtension(HeaderExtension({Object(kPaddingObject, Bytes(8, 0), 40)})); }, kRefused},
    {"ExtensionDataSizePastObject", "",
     [] { return WithExtension(HeaderExtension({Padding(32)}, 200)); }, kRefused},
    {"ExtensionDataSizeBelowAnObject", "",
     [] { return WithExtension(HeaderExtension({Bytes(10, 0)})); }, kRefused},
    {"ExtensionDataAbove64KiB", "music-metadata#2705",
     [] { return WithExtension(HeaderExtension({Padding(70024)})); }, kFolded},
    {"DescriptorCountPastObject", "taglib#1389",
     [] { return EcdWith({{u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}}, 1000); }, kRefused},
    {"DescriptorValuePastObject", "mutagen#417",
     [] {
         Bytes file = EcdWith({{u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
         const std::size_t ecd = Find(file, kExtendedContentDescriptionObject, 30);
         // From the object's start: 24 bytes of GUID and size, 2 of descriptor count, 2 of name
         // length, 28 of name (13 characters and a NUL, two bytes each) and 2 of value type. A
         // change to the descriptor's name changes the 28.
         Set16(file, ecd + 24 + 2 + 2 + 28 + 2, 2000); // the value length
         return file;
     },
     kRefused},
    {"ThousandsOfEmptyObjects", "taglib#1395", [] { return ManyPaddingObjects(5000); }, kRefused},
    {"ObjectCountLies", "", [] {
         Bytes file = TypicalFile();
         // The 32-bit object count comes after the header's GUID (16 bytes) and size (8). The
         // children themselves stay intact.
         Set32(file, 24, 0xFFFFFFFF);
         return file;
     }, kRefusedOrFolded},
    {"ShortFileProperties", "mutagen#442",
     [] {
         auto children = TypicalChildren();
         // The standard's fixed fields need 80 bytes after the object header, so 26 end partway
         // through them.
         children[0] = Object(kFilePropertiesObject, Bytes(26, 0));
         return File(children);
     },
     kRefused},
    {"ContentDescriptionLengthsPastObject", "",
     [] { return CdWithLengths(400, Utf16(kFullWidthTitle)); }, kRefused},
    {"OddContentDescriptionLength", "cd_odd.wma (mutagen cannot open it)",
     [] {
         Bytes title = Utf16(kFullWidthTitle);
         // The extra byte is counted in the length, so the object is consistent with itself but
         // its title ends in half a UTF-16 unit.
         title.push_back(0);
         return CdWithLengths(std::uint16_t(title.size()), title);
     },
     {Outcome::Refused, Outcome::Folded}},
    {"TitleWithoutNul", "", [] { return CdWithLengths(14, Utf16(kFullWidthTitle, false)); },
     {Outcome::Refused, Outcome::Folded}},
    {"OddDescriptorNameLength", "libavformat asfdec_f.c",
     [] {
         Bytes file = EcdWith({{u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
         const std::size_t ecd = Find(file, kExtendedContentDescriptionObject, 30);
         // The true length is 28. A reader that takes 27 at its word finds every later field one
         // byte early, starting with the value type on the name's last byte.
         Set16(file, ecd + 24 + 2, 27); // the name length, one short
         return file;
     },
     kRefusedOrFolded},
    {"GuidTypedValueInEcd", "taglib#524",
     [] {
         // Type 6 is a GUID in the metadata library, while the types of the extended content
         // description end at 5. The album after it shows whether the pass can step over the value
         // by its length.
         return EcdWith({{u"WM/MediaClassPrimaryID", 6, Bytes(16, 0x5A)},
                         {u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
     },
     kRefusedOrFolded},
    {"EcdBoolOfTwoBytes", "asf-format 9",
     [] {
         // A BOOL takes 4 bytes in this object; 2 bytes is its size in the metadata library.
         return EcdWith({{u"IsVBR", 2, {1, 0}}, {u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
     },
     kRefusedOrFolded},
    {"EcdNumberShorterThanItsType", "mutagen struct.error",
     [] {
         // Type 3 is a 32-bit number, but the value has one byte. Reading by type instead of by
         // length would take three bytes of the next descriptor.
         return EcdWith({{u"WM/TrackNumber", 3, {7}}, {u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
     },
     kRefusedOrFolded},
    {"ZeroLengthTitle", "mutagen#324", [] { return WithTitle(u""); }, kFolded},
    {"TitleStoredTwice", "ffmpeg-made files",
     [] {
         // TypicalChildren already holds this title in the content description, so the file now
         // has it in two places.
         return EcdWith({{u"title", 0, Utf16(kFullWidthTitle)},
                         {u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)}});
     },
     kFolded},
    {"SurrogatePairsInTitle", "mutagen d5e4e19",
     [] { return WithTitle(u"\U0001D11E\uFF21\U0001F600\u3000"); }, kFolded},
    {"LoneSurrogateInTitle", "mutagen#127", [] { return WithTitle(u"\xD800\uFF21\xDC00"); },
     kFolded},
    {"LibraryValueAbove64KiB", "mutagen#60",
     [] {
         // 40000 units and a NUL are 80002 bytes, more than a 16-bit length can state. The case
         // still ends as Folded because the file's other values are folded.
         std::u16string big(40000, u'\uFF41');
         return LibraryInExtension({{1, 0, u"WM/AlbumArtist", 0, Utf16(big)}}, true);
     },
     kFolded},
    {"GuidTypedValueInLibrary", "taglib#527",
     [] { return LibraryInExtension({{0, 0, u"WM/MediaClassPrimaryID", 6, Bytes(16, 0x5A)}}); },
     kFolded},
    {"LibraryLanguageWithoutList", "mutagen m2.wma",
     [] {
         // languageList keeps its default of false, so the extension holds the record with no
         // language list beside it.
         return LibraryInExtension({{1, 0, u"WM/AlbumArtist", 0, Utf16(kFullWidthArtist)}});
     },
     kRefusedOrFolded},
    {"StaleFileSize", "mutagen and TagLib saves",
     [] {
         Bytes file = TypicalFile();
         // The file size field follows the object's GUID and size (24 bytes) and the file ID (16),
         // hence 40.
         Set64(file, Find(file, kFilePropertiesObject, 30) + 40, 12345);
         return file;
     },
     kFolded},
    {"TruncatedInsideTheHeader", "",
     [] {
         Bytes file = TypicalFile();
         // Leaves 30 bytes of the content description: its 24-byte object header and three of the
         // five 16-bit lengths. The header's stated size now points past the end of the file.
         file.resize(Find(file, kContentDescriptionObject, 30) + 30);
         return file;
     },
     kRefused},
    {"NoDataObjectAfterTheHeader", "",
     [] {
         Bytes file = TypicalFile();
         // Changing one byte of the GUID is enough to make the object unrecognizable, while the
         // header before it stays whole.
         file[Find(file, kDataObject, 30)] ^= 0xFF;
         return file;
     },
     kRefused},
    {"HeaderReservedByteWrong", "ASF spec 3.1", [] {
         Bytes file = TypicalFile();
         // The last byte of the header's fixed part, for which the specification requires the
         // value 2.
         file[29] = 3;
         return file;
     }, kRefusedOrFolded},
    {"StreamPropertiesLengthsLie", "CVE-2018-1999011",
     [] {
         Bytes file = TypicalFile();
         // After the 24-byte object header come two GUIDs and an 8-byte time offset, 40 bytes in
         // all; then follows the length of the type-specific data.
         Set32(file, Find(file, kStreamPropertiesObject, 30) + 24 + 40, 0xFFFFFFFF);
         return file;
     },
     kRefusedOrFolded},
    {"TextFile", "", [] {
         const std::string text = "not a media file\n";
         return Bytes(text.begin(), text.end());
     }, kRefused},
    {"EmptyFile", "", [] { return Bytes{}; }, kRefused},
    {"HeaderGuidAlone", "", [] { return Guid(kHeaderObject); }, kRefused},
};

// GoogleTest finds this overload by argument lookup, so it has to stay in the namespace of Case.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KnownFault : public testing::TestWithParam<Case> {};

TEST_P(KnownFault, EndsRefusedOrFoldedAndNothingElse) {
    const Case& c = GetParam();
    TempFolder dir;
    const PassRun run = RunPassOn(dir, c.make());
    std::printf("%s: %s\n", c.name, OutcomeName(run.outcome));
    // Checks only which outcome was reached. What became of single values is left to the
    // KnownFaultDetail tests.
    EXPECT_TRUE(c.allowed.count(run.outcome))
        << c.name << " (" << c.source << "): " << OutcomeName(run.outcome) << " " << run.why
        << " open=" << std::hex << run.report.openResult;
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, KnownFault, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts matches at any byte offset, overlapping ones included, since the search resumes one byte
// after each hit. Needles made by Utf16 end in a NUL by default, so a match must also end where
// the stored string ends.
std::size_t Count(const Bytes& haystack, const Bytes& needle) {
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    std::size_t n = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), searcher)) != haystack.end(); ++it)
        ++n;
    return n;
}

const Case& Named(const std::string& name) {
    for (const Case& c : kCases)
        if (name == c.name) return c;
    // A renamed case makes its detail test fail with this message instead of running on another
    // file.
    throw std::runtime_error("no case " + name);
}

// What the cases above cannot see from the outcome alone.
TEST(KnownFaultDetail, OnlyTheContentDescriptionTitleIsFolded) {
    TempFolder dir;
    const PassRun run = RunPassOn(dir, Named("TitleStoredTwice").make());
    // Stops the test here, since the counts below mean something only for a file that was folded.
    ASSERT_EQ(run.outcome, Outcome::Folded) << run.why;
    EXPECT_EQ(Count(run.before, Utf16(kFullWidthTitle)), 2u);
    EXPECT_EQ(Count(run.after, Utf16(kFullWidthTitle)), 1u); // the ECD "title" stays
    EXPECT_EQ(Count(run.after, Utf16(kFoldedTitle)), 1u);
}

TEST(KnownFaultDetail, SurrogatePairsSurviveTheFold) {
    TempFolder dir;
    const PassRun run = RunPassOn(dir, Named("SurrogatePairsInTitle").make());
    ASSERT_EQ(run.outcome, Outcome::Folded) << run.why;
    // The full-width A and the ideographic space become their ASCII forms, and the two pairs
    // around them stay. \U takes exactly eight digits, so the A after 0001D11E is a character of
    // its own.
    EXPECT_EQ(Count(run.after, Utf16(u"\U0001D11EA\U0001F600 ")), 1u);
}

TEST(KnownFaultDetail, LoneSurrogatesStayAsTheyWere) {
    TempFolder dir;
    const PassRun run = RunPassOn(dir, Named("LoneSurrogateInTitle").make());
    ASSERT_EQ(run.outcome, Outcome::Folded) << run.why;
    // The literal is split because \x takes as many hex digits as follow: written in one piece,
    // the A would be read as part of the number.
    EXPECT_EQ(Count(run.after, Utf16(u"\xD800" u"A" u"\xDC00")), 1u);
}

TEST(KnownFaultDetail, ALibraryValueAbove64KiBIsLeftWhole) {
    TempFolder dir;
    const PassRun run = RunPassOn(dir, Named("LibraryValueAbove64KiB").make());
    ASSERT_EQ(run.outcome, Outcome::Folded) << run.why;
    // The needle is the whole value with its NUL, so a value that was cut or partly folded would
    // give 0.
    EXPECT_EQ(Count(run.after, Utf16(std::u16string(40000, u'\uFF41'))), 1u);
    EXPECT_EQ(run.report.attributes[2].outcome, AttributeOutcome::TooLarge);
}

TEST(KnownFaultDetail, AZeroLengthTitleIsPassedOverAndTheRestFolded) {
    TempFolder dir;
    const PassRun run = RunPassOn(dir, Named("ZeroLengthTitle").make());
    ASSERT_EQ(run.outcome, Outcome::Folded) << run.why;
    // The empty title is reported as absent, not as an error, and the album in the next entry is
    // still folded.
    EXPECT_EQ(run.report.attributes[0].outcome, AttributeOutcome::Absent);
    EXPECT_EQ(run.report.attributes[1].outcome, AttributeOutcome::Folded);
}

} // namespace
