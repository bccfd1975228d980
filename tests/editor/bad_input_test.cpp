// Damaged, hostile and non-media input: Open fails with the right code, reads
// no more than the header, keeps nothing open, and the file stays as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "asf_limits.h"
#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {

using asf_guids::kContentDescriptionObject;
using asf_guids::kExtendedContentDescriptionObject;
using asf_guids::kFilePropertiesObject;
using asf_guids::kHeaderExtensionObject;
using asf_guids::kHeaderExtensionReserved1;
namespace {

using namespace asf;

// A sound file with an object of every kind the editor parses.
Bytes Base() {
    // The tests rely on this layout. The extension's children are found by position: 0 is the
    // Metadata Object, 1 the Metadata Library, 2 the Padding. The Extended Content and Metadata
    // objects hold one entry each, so a stored count of 2 is one too many.
    return SimpleFile({ContentDescription(Utf16(u"Title"), Utf16(u"Author")),
                       ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(u"Album")}}),
                       HeaderExtension({Metadata({{0, 1, u"IsVBR", kBool, Word(0)}}),
                                        MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString,
                                                          Utf16(u"Artist")}}),
                                        Padding(40)})});
}

// Children start at offset 30, so 0 can only mean that the object was not found. The failed
// expectation is recorded, but the caller still gets 0 and goes on.
std::size_t At(const Bytes& file, const AsfGuid& guid) {
    const std::size_t at = FindTopLevel(file, guid);
    EXPECT_NE(at, 0u) << guid;
    return at;
}
// The n-th child (from 0) of the Header Extension.
std::size_t InExtension(const Bytes& file, int n) {
    // Skips the extension's 46 fixed bytes, then steps over n children by their stored sizes.
    // Nothing checks the bounds, so the file must be sound and have a child n.
    std::size_t at = At(file, kHeaderExtensionObject) + 46;
    for (int i = 0; i < n; ++i) at += static_cast<std::size_t>(Get64(file, at + 16));
    return at;
}

// Opens the file through a recording layer; checks that Open only read,
// closed what it opened, and left the file as it was.
HRESULT OpenAndCheck(const std::string& path, const Bytes& contents) {
    // The layer is declared before the harness, so it is destroyed after it and outlives the
    // editor that uses it.
    FaultLayer layer;
    EditorHarness h(layer);
    const HRESULT hr = h.Open(path);
    // Only a failed Open is held to these checks, as a successful one may keep its handle.
    // Matching counts of OpenRead and Close show that no handle is left, and Flush answering
    // WMED_E_NO_FILE shows that the editor kept no file.
    if (FAILED(hr)) {
        const std::set<std::string> readOnly = {"OpenRead", "Stat", "ReadAt", "Close"};
        for (const std::string& call : layer.calls) EXPECT_TRUE(readOnly.count(call)) << call;
        EXPECT_EQ(layer.Count("OpenRead"), layer.Count("Close"));
        EXPECT_EQ(h.Flush(), WMED_E_NO_FILE);
    }
    EXPECT_EQ(ReadFile(path), contents);
    return hr;
}

// Sets the children alone and leaves the plan's other fields at their defaults, so BuildFile still
// puts its own File Properties Object first. The object limits below count on that extra object.
FilePlan WithChildren(std::vector<Bytes> children) {
    FilePlan plan;
    plan.children = std::move(children);
    return plan;
}

// One row of the damage table: what labels a failure, make builds the file's bytes when the row is
// run, and hr is the code Open must give.
struct BadCase {
    const char* what;
    std::function<Bytes()> make;
    HRESULT hr;
};

TEST(BadInput, EachDamageIsRefusedWithItsCode) {
    const Bytes base = Base();
    // Wraps a change into a maker that applies it to a fresh copy of the sound file, so damage
    // never carries over from one case to the next. The inner lambda captures by value because
    // change is a parameter that is gone by the time the maker runs. The changes themselves may
    // refer to the offsets below, which live until the test ends.
    auto edit = [&](std::function<void(Bytes&)> change) {
        return [=]() {
            Bytes b = base;
            change(b);
            return b;
        };
    };
    // The offsets are taken from the sound file once, before any damage, so a case can break a
    // size or GUID without upsetting the search for its own target.
    const std::size_t headerSize = static_cast<std::size_t>(HeaderSize(base));
    const std::size_t cd = At(base, kContentDescriptionObject);
    const std::size_t ecd = At(base, kExtendedContentDescriptionObject);
    const std::size_t he = At(base, kHeaderExtensionObject);
    const std::size_t metadata = InExtension(base, 0);
    const std::size_t library = InExtension(base, 1);
    const std::size_t padding = InExtension(base, 2);

    // The first 16 bytes decide between the two codes. A file too short to hold the header GUID,
    // or starting with another one, is WMED_E_NOT_ASF; once the GUID matches, every later fault is
    // WMED_E_DAMAGED. Most rows change one field by the least that breaks it, such as a child size
    // of 23 where an object header alone takes 24.
    const BadCase cases[] = {
        {"empty", [] { return Bytes{}; }, WMED_E_NOT_ASF},
        {"text", [] { const std::string t = "not a media file\n"; return Bytes(t.begin(), t.end()); },
         WMED_E_NOT_ASF},
        {"ten bytes of the GUID", [&] { return Bytes(base.begin(), base.begin() + 10); }, WMED_E_NOT_ASF},
        {"another GUID", edit([](Bytes& b) { b[3] ^= 1; }), WMED_E_NOT_ASF},
        {"the GUID and 4 bytes", [&] { return Bytes(base.begin(), base.begin() + 20); }, WMED_E_DAMAGED},
        {"header size 0", edit([](Bytes& b) { Set64(b, 16, 0); }), WMED_E_DAMAGED},
        {"header size 29", edit([](Bytes& b) { Set64(b, 16, 29); }), WMED_E_DAMAGED},
        {"header size past the file", edit([](Bytes& b) { Set64(b, 16, b.size() + 1); }), WMED_E_DAMAGED},
        {"header size 2^63", edit([](Bytes& b) { Set64(b, 16, 1ull << 63); }), WMED_E_DAMAGED},
        {"header size all ones", edit([](Bytes& b) { Set64(b, 16, ~0ull); }), WMED_E_DAMAGED},
        {"reserved 2 not 2", edit([](Bytes& b) { b[29] = 0; }), WMED_E_DAMAGED},
        {"child size 0", edit([](Bytes& b) { Set64(b, 30 + 16, 0); }), WMED_E_DAMAGED},
        {"child size 23", edit([](Bytes& b) { Set64(b, 30 + 16, 23); }), WMED_E_DAMAGED},
        {"child size all ones", edit([](Bytes& b) { Set64(b, 30 + 16, ~0ull); }), WMED_E_DAMAGED},
        {"child past the header", edit([&](Bytes& b) { Set64(b, he + 16, Get64(b, he + 16) + 1000); }),
         WMED_E_DAMAGED},
        {"children short of the header's end",
         [&] {
             // Ten zero bytes go in after the last child and the header size grows to match, so
             // the Data Object still follows the header. The only fault is the gap of 10 bytes,
             // too short for another object's 24-byte header.
             Bytes b = base;
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(headerSize), 10, 0);
             Set64(b, 16, headerSize + 10);
             return b;
         },
         WMED_E_DAMAGED},
        {"one child more counted", edit([](Bytes& b) { Set32(b, 24, Get32(b, 24) + 1); }), WMED_E_DAMAGED},
        {"one child fewer counted", edit([](Bytes& b) { Set32(b, 24, Get32(b, 24) - 1); }), WMED_E_DAMAGED},
        {"no File Properties",
         [] {
             // Stream Properties stands in as a child, so the header is not empty and only the
             // File Properties Object is lacking.
             FilePlan s;
             s.fileProperties = false;
             s.children = {StreamProperties()};
             return BuildFile(s);
         },
         WMED_E_DAMAGED},
        {"File Properties of 103 bytes",
         [] {
             // 24 bytes of object header and a 79-byte body make 103, one short of the 104 that a
             // File Properties Object takes. The builder's own one is switched off so that this is
             // the only one.
             FilePlan s;
             s.fileProperties = false;
             s.children = {Object(kFilePropertiesObject, Bytes(79, 0))};
             return BuildFile(s);
         },
         WMED_E_DAMAGED},
        {"two File Properties", [] { return SimpleFile({FileProperties(0)}); }, WMED_E_DAMAGED},
        {"no Data Object after the header", edit([&](Bytes& b) { b[headerSize] ^= 0xFF; }), WMED_E_DAMAGED},
        {"the file ends with the header",
         [&] { return Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(headerSize)); },
         WMED_E_DAMAGED},
        {"extension data size one more", edit([&](Bytes& b) { Set32(b, he + 42, Get32(b, he + 42) + 1); }),
         WMED_E_DAMAGED},
        {"extension data size one less", edit([&](Bytes& b) { Set32(b, he + 42, Get32(b, he + 42) - 1); }),
         WMED_E_DAMAGED},
        {"extension reserved field 1", edit([&](Bytes& b) { b[he + 24] ^= 1; }), WMED_E_DAMAGED},
        {"extension of 40 bytes", [] { return SimpleFile({Object(kHeaderExtensionObject, Bytes(16, 0))}); },
         WMED_E_DAMAGED},
        {"extension data of 10 stray bytes",
         [] {
             // The body is the reserved GUID (16), the value 6 (2), the data size (4) and 10
             // zeros: 32 bytes, or 56 with the object header. The stored size of 10 agrees with 56
             // - 46, so the extension's own fields are right and the fault lies in data too short
             // to hold a child.
             Bytes body = Guid(kHeaderExtensionReserved1);
             Put16(body, 6);
             Put32(body, 10);
             body.resize(body.size() + 10, 0);
             return SimpleFile({Object(kHeaderExtensionObject, body)});
         },
         WMED_E_DAMAGED},
        {"extension child size 0", edit([&](Bytes& b) { Set64(b, metadata + 16, 0); }), WMED_E_DAMAGED},
        {"extension child past the extension",
         edit([&](Bytes& b) { Set64(b, padding + 16, Get64(b, padding + 16) + 1); }), WMED_E_DAMAGED},
        {"descriptor count past the data", edit([&](Bytes& b) { Set16(b, ecd + 24, 1000); }), WMED_E_DAMAGED},
        {"one descriptor more counted", edit([&](Bytes& b) { Set16(b, ecd + 24, 2); }), WMED_E_DAMAGED},
        {"descriptor name past the object", edit([&](Bytes& b) { Set16(b, ecd + 26, 0xFFFF); }),
         WMED_E_DAMAGED},
        {"descriptor value past the object",
         edit([&](Bytes& b) { Set16(b, ecd + 26 + 2 + Get16(b, ecd + 26) + 2, 0xFFFF); }), WMED_E_DAMAGED},
        {"extended content with no count", [] { return SimpleFile({Object(kExtendedContentDescriptionObject, {})}); },
         WMED_E_DAMAGED},
        {"content lengths past the body", edit([&](Bytes& b) { Set16(b, cd + 24, 0xFFFF); }), WMED_E_DAMAGED},
        {"content lengths one past the body",
         edit([&](Bytes& b) { Set16(b, cd + 32, static_cast<std::uint16_t>(Get16(b, cd + 32) + 1)); }),
         WMED_E_DAMAGED},
        {"content description of 33 bytes",
         [] { return SimpleFile({Object(kContentDescriptionObject, Bytes(9, 0))}); }, WMED_E_DAMAGED},
        {"library value past the object", edit([&](Bytes& b) { Set32(b, library + 26 + 8, 0xFFFFFFF0u); }),
         WMED_E_DAMAGED},
        {"library name past the object", edit([&](Bytes& b) { Set16(b, library + 26 + 4, 0xFFFF); }),
         WMED_E_DAMAGED},
        {"library count past the data", edit([&](Bytes& b) { Set16(b, library + 24, 0xFFFF); }),
         WMED_E_DAMAGED},
        {"one record more counted", edit([&](Bytes& b) { Set16(b, metadata + 24, 2); }), WMED_E_DAMAGED},
        {"metadata value past the object", edit([&](Bytes& b) { Set32(b, metadata + 26 + 8, 100); }),
         WMED_E_DAMAGED},
    };
    TempFolder folder;
    const std::string path = folder.File("bad.wma");
    // The undamaged file must open first. Otherwise a fault in the builder could make the cases
    // below fail for a reason that has nothing to do with their damage.
    WriteFile(path, base);
    ASSERT_EQ(OpenAndCheck(path, base), S_OK); // the base itself is sound
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made once and kept, because OpenAndCheck compares the file on disk with these same bytes
        // after Open.
        const Bytes bytes = c.make();
        WriteFile(path, bytes);
        EXPECT_EQ(OpenAndCheck(path, bytes), c.hr);
    }
}

TEST(BadInput, TruncatedAnywhereInTheHeader) {
    const Bytes base = Base();
    TempFolder folder;
    const std::string path = folder.File("cut.wma");
    // The range runs 16 bytes past the header, over the GUID of the Data Object. A file cut inside
    // that GUID has a whole header and must still be refused.
    const std::size_t end = static_cast<std::size_t>(HeaderSize(base)) + 16;
    for (std::size_t cut = 0; cut < end; ++cut) {
        // Every cut in the fixed fields and near the header's end; every 5th elsewhere.
        if (cut >= 64 && cut + 20 < end && cut % 5 != 0) continue;
        SCOPED_TRACE(cut);
        const Bytes bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(cut));
        WriteFile(path, bytes);
        // Below 16 bytes the header GUID is incomplete, so the file is not known as ASF. From 16
        // on, the GUID is whole and the cut counts as damage: 15 gives WMED_E_NOT_ASF, 16 gives
        // WMED_E_DAMAGED.
        EXPECT_EQ(OpenAndCheck(path, bytes), cut < 16 ? WMED_E_NOT_ASF : WMED_E_DAMAGED);
    }
}

// Each limit is tried at its exact value, which must open, and at one more, which must give
// WMED_E_LIMIT. The files are otherwise sound, so the code can only come from the count.
TEST(BadInput, ObjectAndAttributeLimitsMetAndExceededByOne) {
    using wmeditor::kMaxAttributes;
    using wmeditor::kMaxObjects;
    // A 24-byte Padding Object is an object header with no body, the smallest there is, which
    // keeps a file with this many objects short.
    auto paddings = [](std::size_t n) { return std::vector<Bytes>(n, Padding(24)); };
    auto descriptors = [](std::size_t n) {
        return std::vector<Descriptor>(n, Descriptor{u"a", kString, {}});
    };
    // Records and descriptors share a one-letter name and an empty value: the limit concerns how
    // many there are, so repeats and empty values count too.
    auto records = [](std::size_t n) { return std::vector<Record>(n, Record{0, 0, u"a", kString, {}}); };
    struct LimitCase {
        const char* what;
        std::function<Bytes()> make;
        HRESULT hr;
    };
    // Objects are counted over both levels together. Inside the extension, File Properties and the
    // Header Extension itself take two places, so kMaxObjects - 2 paddings meet the limit and
    // kMaxObjects - 1 exceed it by one.
    const LimitCase cases[] = {
        // The builder adds File Properties: one object more than the paddings.
        {"objects at the limit", [&] { return BuildFile(WithChildren(paddings(kMaxObjects - 1))); }, S_OK},
        {"objects one over", [&] { return BuildFile(WithChildren(paddings(kMaxObjects))); }, WMED_E_LIMIT},
        {"objects at the limit, inside the extension",
         [&] { return BuildFile(WithChildren({HeaderExtension(paddings(kMaxObjects - 2))})); }, S_OK},
        {"objects one over, inside the extension",
         [&] { return BuildFile(WithChildren({HeaderExtension(paddings(kMaxObjects - 1))})); }, WMED_E_LIMIT},
        {"attributes at the limit",
         [&] { return SimpleFile({ExtendedContent(descriptors(kMaxAttributes))}); }, S_OK},
        {"attributes at the limit, the content description first",
         [&] {
             // All five content fields are filled beside a full set of descriptors, and Open must
             // still succeed: those fields do not count towards kMaxAttributes.
             return SimpleFile({ContentDescription(Utf16(u"T"), Utf16(u"A"), Utf16(u"C"), Utf16(u"D"),
                                                   Utf16(u"R")),
                                ExtendedContent(descriptors(kMaxAttributes))});
         },
         S_OK},
        {"attributes one over",
         [&] { return SimpleFile({ExtendedContent(descriptors(kMaxAttributes + 1))}); }, WMED_E_LIMIT},
        {"attributes one over, in all",
         [&] {
             // Neither object is over the limit alone; the sum across the two is. The halves add
             // up to one over only while kMaxAttributes is even: an odd limit would lose one in
             // the division and merely be met.
             return SimpleFile({ExtendedContent(descriptors(kMaxAttributes / 2)),
                                HeaderExtension({MetadataLibrary(records(kMaxAttributes / 2 + 1))})});
         },
         WMED_E_LIMIT},
    };
    TempFolder folder;
    const std::string path = folder.File("many.wma");
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.make();
        WriteFile(path, bytes);
        EXPECT_EQ(OpenAndCheck(path, bytes), c.hr);
    }
}

// A header of exactly `headerSize` bytes: File Properties, then one Padding
// Object filling the rest, left as a hole in a sparse file.
void WriteSparseHeader(const std::string& path, std::uint64_t headerSize) {
    // Builds a small sound file with an empty Padding Object as the last child, then stretches
    // that object on paper by rewriting two size fields. The big header never has to be held in
    // memory.
    FilePlan plan;
    plan.children = {Padding(24)};
    Bytes file = BuildFile(plan);
    const std::size_t small = static_cast<std::size_t>(HeaderSize(file));
    // The padding takes up all the growth. With a small header of 158 bytes and a headerSize of
    // 1158, it becomes 24 + 1000 = 1024. headerSize must be no less than small, or the unsigned
    // subtraction wraps.
    const std::uint64_t paddingSize = 24 + (headerSize - small);
    Set64(file, 16, headerSize);
    // The padding is the last child and was built 24 bytes long, so it starts at small - 24, with
    // its size field 16 bytes further on.
    Set64(file, small - 24 + 16, paddingSize);
    const Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(small));
    const Bytes data(file.begin() + static_cast<std::ptrdiff_t>(small), file.end());
    // The test writes this path twice, so the old content has to be cut off; otherwise the first
    // file's Data Object would lie within the second file's padding.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // The Data Object goes straight to its place behind the stretched header. The range skipped in
    // between is never written and reads back as zeros, which serve as the padding's body.
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(headerSize)),
              static_cast<ssize_t>(data.size()));
    close(fd);
}

TEST(BadInput, HeaderBytesLimitMetAndExceededByOne) {
    TempFolder folder;
    const std::string path = folder.File("big.wma");
    WriteSparseHeader(path, wmeditor::kMaxHeaderBytes);
    EditorHarness h;
    EXPECT_EQ(h.Open(path), S_OK);
    // The same editor opens the second file, and it takes one file at a time: without this Close
    // the next Open would fail with WMED_E_FILE_OPEN, not WMED_E_LIMIT.
    EXPECT_EQ(h.Close(), S_OK);
    WriteSparseHeader(path, wmeditor::kMaxHeaderBytes + 1);
    EXPECT_EQ(h.Open(path), WMED_E_LIMIT);
}

} // namespace
} // namespace editortest
