// Saving changes that change a length: a Padding Object absorbs the difference
// where it can, and otherwise the file is rewritten beside itself and renamed
// over the old one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <asf_guids.h>

#include "asf_structure.h"
#include "asf_builder.h"
#include "editor_harness.h"
#include "fault_layer.h"

namespace editortest {

using asf_guids::kFilePropertiesObject;
using asf_guids::kMetadataLibraryObject;
using asf_guids::kSimpleIndexObject;
namespace {

using namespace asf;

// Where BuildFile's plan gets its padding: 200 beside the library inside the Header Extension, 200
// or 30 as the last child of the header, or none. The choice decides whether a change of length
// can be taken up in place.
enum class PaddingAt { Extension, TopLevel, Small, None };

// Puts text in three objects, so that a test can resize any of them by name: Title and Author are
// in the Content Description, WM/AlbumTitle is in the Extended Content Description and
// WM/AlbumArtist is in the Metadata Library inside the Header Extension. The default flags leave
// the broadcast bit clear; the broadcast test passes 1.
Bytes TaggedFile(PaddingAt padding, std::uint32_t flags = 2) {
    std::vector<Bytes> extension = {
        MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString, Utf16(u"Artist")}})};
    if (padding == PaddingAt::Extension) extension.push_back(Padding(200));
    FilePlan plan;
    // The unknown object must come through each save unchanged, although objects before it grow
    // and shrink.
    plan.children = {StreamProperties(), ContentDescription(Utf16(u"A title"), Utf16(u"Author")),
                     ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(u"Album")}}),
                     HeaderExtension(extension), UnknownObject(50)};
    if (padding == PaddingAt::TopLevel) plan.children.push_back(Padding(200));
    if (padding == PaddingAt::Small) plan.children.push_back(Padding(30));
    plan.mediaBytes = 5000;
    plan.flags = flags;
    // An index behind the media, so that comparing Tail() also covers bytes after the media and
    // not just the media itself.
    plan.trailer = Object(kSimpleIndexObject, Bytes(40, 0x11));
    return BuildFile(plan);
}

// Everything after the header. The split is taken from the file's own header size, so the tails of
// two files can be compared although their headers differ in length. The header size must not
// exceed the length of the file.
Bytes Tail(const Bytes& file) {
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(HeaderSize(file)), file.end());
}

// True when needle occurs as one unbroken run. An empty needle matches a haystack that isn't
// empty, so a check has to pass bytes that can really be missing.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// One change to one attribute of a TaggedFile. The amount of growth is not stored here; the test
// works it out from the old and new values.
struct ResizeCase {
    const char* what;
    PaddingAt padding;
    const char16_t* name;
    std::u16string value;
    bool inPlace; // the padding takes the difference: same file length
};

// Each case saves one resized value, checks the file on disk against the original, then resizes
// again through the same open editor. The rows cover growing and shrinking for each place padding
// can be, and for none.
TEST(SaveResize, PaddingTakesTheDifferenceElseTheFileIsRewritten) {
    // 34 characters against the 7 of "A title": as Title it grows the header by 27 units, or 54
    // bytes. Padding of 200 can give that, but Padding(30) cannot, and so that row expects a
    // rewrite.
    const std::u16string longer = u"A title that is quite a bit longer";
    const ResizeCase cases[] = {
        {"grow, padding in the extension", PaddingAt::Extension, u"Title", longer, true},
        {"shrink, padding in the extension", PaddingAt::Extension, u"Title", u"T", true},
        {"grow the library, padding beside it", PaddingAt::Extension, u"WM/AlbumArtist", longer, true},
        {"grow, top-level padding", PaddingAt::TopLevel, u"WM/AlbumTitle", longer, true},
        {"shrink, top-level padding", PaddingAt::TopLevel, u"WM/AlbumArtist", u"A", true},
        {"grow past a small padding", PaddingAt::Small, u"Title", longer, false},
        {"shrink into a small padding", PaddingAt::Small, u"Title", u"T", true},
        {"grow, no padding", PaddingAt::None, u"Title", longer, false},
        {"shrink, no padding", PaddingAt::None, u"WM/AlbumTitle", u"", false},
        {"grow the library, no padding", PaddingAt::None, u"WM/AlbumArtist", longer, false},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        const Bytes original = TaggedFile(c.padding);
        WriteFile(path, original);
        // A mode that differs from the usual 0644 of a new file and the 0600 of a private
        // temporary one. If the rewrite did not carry permissions over, the check for 0640 below
        // would show it.
        chmod(path.c_str(), 0640);
        // Taken before the editor touches the file, because a rewrite is recognized by the change
        // of inode number.
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        EditorHarness h;
        ASSERT_EQ(h.Open(path), S_OK);
        // The old length has to be read before SetText, since afterwards the editor answers with
        // the new value.
        const Bytes oldValue = h.Get(c.name).bytes;
        ASSERT_EQ(h.SetText(c.name, c.value), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);

        // The editor is still open here, so these checks show that Flush alone brings the change
        // to disk, without a Close.
        const Bytes saved = ReadFile(path);
        const Layout layout = Inspect(saved);
        // The checks below rely on the sizes in layout, so a header that does not parse ends the
        // test here instead of giving misleading failures.
        ASSERT_EQ(layout.problem, "");
        EXPECT_EQ(Tail(saved), Tail(original)); // the media and index, byte for byte
        EXPECT_TRUE(Contains(saved, UnknownObject(50)));
        EXPECT_TRUE(Contains(saved, StreamProperties()));
        // Both sizes are made signed before the subtraction, because a shrink must come out
        // negative: Title set to "T" gives 4 - 16 = -12, which would wrap around in an unsigned
        // type.
        const auto growth = static_cast<std::int64_t>(Utf16(c.value).size()) -
                            static_cast<std::int64_t>(oldValue.size());
        if (c.inPlace) {
            EXPECT_EQ(saved.size(), original.size());
            EXPECT_EQ(layout.headerSize, HeaderSize(original));
            EXPECT_EQ(layout.fileSizeField, original.size());
            const Layout old = Inspect(original);
            // The padding moves by the opposite of the growth. The long Title makes it 54 bytes
            // smaller, and "T" makes it 12 bytes larger. Index 0 is the one padding that
            // TaggedFile adds.
            EXPECT_EQ(static_cast<std::int64_t>(layout.PaddingSizes().at(0)),
                      static_cast<std::int64_t>(old.PaddingSizes().at(0)) - growth);
        } else {
            // A rewrite changes the length by exactly the growth and adds no padding of its own.
            // WM/AlbumTitle going from "Album" to an empty string makes the file 10 bytes shorter.
            EXPECT_EQ(static_cast<std::int64_t>(saved.size()),
                      static_cast<std::int64_t>(original.size()) + growth);
            EXPECT_EQ(layout.fileSizeField, saved.size());
            struct stat after;
            // The inode numbers can be compared because the new file is created while the old one
            // still exists, so the two cannot share a number.
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, 0640u);
            EXPECT_NE(after.st_ino, before.st_ino); // a new file took the old one's place
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.wma"}); // no file left behind
        // h answers from the editor that made the change, while ReadBack gets just the path and so
        // has to find the value in the saved file. Both must agree.
        EXPECT_EQ(h.Get(c.name).bytes, Utf16(c.value));
        EXPECT_EQ(ReadBack(path, c.name).bytes, Utf16(c.value));
        // Author lies in the same object as Title, so resizing Title must also keep its
        // neighbour's length and position right.
        EXPECT_EQ(ReadBack(path, u"Author").bytes, Utf16(u"Author"));

        // A second change and save on the same editor (stale sizes would show here).
        ASSERT_EQ(h.SetText(c.name, u"Second"), S_OK);
        // Two changes are pending for a single Flush, and their differences add up. After the long
        // Title, "Second" takes 56 bytes away and the longer Author adds 16, a net change of -40.
        ASSERT_EQ(h.SetText(u"Author", u"Another author"), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);
        const Bytes second = ReadFile(path);
        EXPECT_EQ(Inspect(second).problem, "");
        // Whether this second save is in place or a rewrite depends on the row, so the test checks
        // what holds for both: the field equals the real length, and the tail is still the
        // original one.
        EXPECT_EQ(Inspect(second).fileSizeField, second.size());
        EXPECT_EQ(Tail(second), Tail(original));
        EXPECT_EQ(ReadBack(path, c.name).bytes, Utf16(u"Second"));
        EXPECT_EQ(ReadBack(path, u"Author").bytes, Utf16(u"Another author"));
    }
}

// In ASF the file size field has no meaning while the broadcast flag is set, so a rewrite must
// leave the stored number alone instead of correcting it.
TEST(SaveResize, ABroadcastFileKeepsItsFileSizeField) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const Bytes original = TaggedFile(PaddingAt::None, /*flags=*/1);
    WriteFile(path, original);
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    // 18 characters in place of 7 add 22 bytes, and without padding this forces a rewrite.
    ASSERT_EQ(h.SetText(u"Title", u"Longer than before"), S_OK);
    ASSERT_EQ(h.Flush(), S_OK);
    const Bytes saved = ReadFile(path);
    // Shows that the length did change. Without this check, the next one could pass just because
    // nothing was rewritten.
    EXPECT_NE(saved.size(), original.size());
    // BuildFile stored the original length in the field, and that is the number expected back.
    EXPECT_EQ(Inspect(saved).fileSizeField, original.size());
}

// Starts from a header with no tag objects at all, so the first attribute of each kind makes the
// editor create its container and the next one has to reuse it.
TEST(SaveResize, AddsAttributesAndTheObjectsToHoldThem) {
    TempFolder folder;
    const std::string path = folder.File("bare.wma");
    FilePlan plan;
    // The Header Extension is empty but must be present: a GUID attribute needs a Metadata
    // Library, which lives inside it. AGuidNeedsAHeaderExtension covers a header without one.
    plan.children = {StreamProperties(), HeaderExtension({})};
    const Bytes original = BuildFile(plan);
    WriteFile(path, original);
    const Bytes guid = Guid("11223344-5566-7788-99AA-BBCCDDEEFF00");

    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    EXPECT_EQ(h.SetText(u"Title", u"New title"), S_OK);                     // a new CD
    EXPECT_EQ(h.SetText(u"Author", u"New author"), S_OK);                   // into that CD
    EXPECT_EQ(h.SetText(u"WM/AlbumTitle", u"New album"), S_OK);             // a new ECD
    EXPECT_EQ(h.Set(u"WM/Track", WMT_TYPE_DWORD, Dword(9)), S_OK);          // into that ECD
    EXPECT_EQ(h.Set(u"IsVBR", WMT_TYPE_BOOL, Dword(1)), S_OK);
    EXPECT_EQ(h.Set(u"WM/MediaClassPrimaryID", WMT_TYPE_GUID, guid), S_OK); // a new ML
    EXPECT_EQ(h.Set(u"WM/WMCollectionID", WMT_TYPE_GUID, guid), S_OK);     // into that ML
    // Set and then emptied before any Flush. Setting an empty text does not remove the attribute;
    // it must read back below as a value of one NUL, 2 bytes long.
    EXPECT_EQ(h.SetText(u"Comment", u"x"), S_OK);
    EXPECT_EQ(h.SetText(u"Comment", u""), S_OK); // the NUL alone
    ASSERT_EQ(h.Flush(), S_OK);
    // Closing first means that the checks and the second editor below work from the file alone.
    ASSERT_EQ(h.Close(), S_OK);

    const Bytes saved = ReadFile(path);
    const Layout layout = Inspect(saved);
    ASSERT_EQ(layout.problem, "");
    EXPECT_EQ(layout.declaredChildren, 5u); // File Properties, Stream, HE, CD, ECD
    // The library is nested in the Header Extension, which is why it is missing from the five
    // children counted above. A count of one shows that the second GUID went into the library made
    // for the first.
    EXPECT_EQ(layout.Count(kMetadataLibraryObject), 1u);
    EXPECT_EQ(layout.fileSizeField, saved.size());
    EXPECT_EQ(Tail(saved), Tail(original));

    // A fresh editor, so the values and their types must come from what was stored and not from
    // the state of the one that set them.
    EditorHarness r;
    ASSERT_EQ(r.Open(path), S_OK);
    EXPECT_EQ(r.Get(u"Title").bytes, Utf16(u"New title"));
    EXPECT_EQ(r.Get(u"Author").bytes, Utf16(u"New author"));
    EXPECT_EQ(r.Get(u"WM/AlbumTitle").bytes, Utf16(u"New album"));
    EXPECT_EQ(r.Get(u"WM/Track").bytes, Dword(9));
    EXPECT_EQ(r.Get(u"WM/MediaClassPrimaryID").type, WMT_TYPE_GUID);
    EXPECT_EQ(r.Get(u"WM/WMCollectionID").bytes, guid);
    EXPECT_EQ(r.Get(u"Comment").bytes, Utf16(u""));
    const Value vbr = r.Get(u"IsVBR");
    EXPECT_EQ(vbr.type, WMT_TYPE_BOOL);
    EXPECT_EQ(vbr.bytes, Dword(1));
    // The BOOL takes 4 bytes in the Extended Content Description.
    Bytes stored = Utf16(u"IsVBR");
    // Builds the end of the descriptor as it should be stored: 12 bytes of name with its NUL, 2 of
    // type, 2 of length and 4 of value, 20 in all. A BOOL stored in 2 bytes would not match this
    // run.
    Put16(stored, kBool);
    Put16(stored, 4);
    Append(stored, Dword(1));
    EXPECT_TRUE(Contains(saved, stored));
}

// One call to Set and the error it must return. Stream 0 addresses attributes of the file as a
// whole, and 1 is the stream that the attribute S belongs to.
struct RefusedCase {
    const char* what;
    const char16_t* name;
    WORD stream;
    WMT_ATTR_DATATYPE type;
    Bytes value;
    HRESULT hr;
};

// All the refused calls go to one editor, followed by two that must succeed and a Flush. The
// values read back at the end therefore also show that a refusal leaves no trace.
TEST(SaveResize, RefusesValuesTheObjectsCannotHold) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    // Three holders with different limits: a Title in the Content Description, a text of 3 bytes
    // called Odd in the Extended Content Description, and S for stream 1 in the Metadata Object.
    // There is no Metadata Library.
    const Bytes original = SimpleFile({ContentDescription(Utf16(u"Odd")),
                                       ExtendedContent({{u"Odd", kString, Bytes{'a', 0, 0}}}),
                                       HeaderExtension({Metadata({{0, 1, u"S", kDword, Dword(1)}})})});
    WriteFile(path, original);
    // An attribute that exists stays in its object, so a GUID for Odd or S is refused although a
    // new file-level GUID attribute could get a library. The last row has a well-formed value and
    // is refused for where it would go, hence the different error. Type 7 is one past
    // WMT_TYPE_GUID, the highest type.
    const RefusedCase cases[] = {
        {"a CD field takes text only", u"Title", 0, WMT_TYPE_DWORD, Dword(1), WMED_E_BAD_VALUE},
        {"a new CD field takes text only", u"Author", 0, WMT_TYPE_BINARY, Bytes{1, 2}, WMED_E_BAD_VALUE},
        {"an odd text length", u"Title", 0, WMT_TYPE_STRING, Bytes{'a', 0, 0}, WMED_E_BAD_VALUE},
        {"an odd new text length", u"New", 0, WMT_TYPE_STRING, Bytes{'a', 0, 0}, WMED_E_BAD_VALUE},
        {"no GUID in the ECD", u"Odd", 0, WMT_TYPE_GUID, Bytes(16, 1), WMED_E_BAD_VALUE},
        {"a DWORD of 3 bytes", u"New", 0, WMT_TYPE_DWORD, Bytes{1, 2, 3}, WMED_E_BAD_VALUE},
        {"a QWORD of 4 bytes", u"New", 0, WMT_TYPE_QWORD, Dword(1), WMED_E_BAD_VALUE},
        {"a WORD of 4 bytes", u"New", 0, WMT_TYPE_WORD, Dword(1), WMED_E_BAD_VALUE},
        {"a BOOL of 2 bytes", u"New", 0, WMT_TYPE_BOOL, Word(1), WMED_E_BAD_VALUE},
        {"a GUID of 8 bytes", u"New", 0, WMT_TYPE_GUID, Qword(1), WMED_E_BAD_VALUE},
        {"an unknown type", u"New", 0, static_cast<WMT_ATTR_DATATYPE>(7), Dword(1), WMED_E_BAD_VALUE},
        {"an empty name", u"", 0, WMT_TYPE_STRING, Utf16(u"x"), WMED_E_BAD_VALUE},
        {"no GUID in the Metadata Object", u"S", 1, WMT_TYPE_GUID, Bytes(16, 1), WMED_E_BAD_VALUE},
        {"a new stream attribute", u"T", 1, WMT_TYPE_STRING, Utf16(u"x"), WMED_E_UNSUPPORTED},
    };
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(h.Set(c.name, c.type, c.value, c.stream), c.hr);
    }
    // An odd length equal to the stored one is taken (a file's own quirk kept).
    EXPECT_EQ(h.Set(u"Odd", WMT_TYPE_STRING, Bytes{'b', 0, 0}), S_OK);
    // A stream attribute that exists can be replaced.
    EXPECT_EQ(h.Set(u"S", WMT_TYPE_DWORD, Dword(2), 1), S_OK);
    // The stream number is part of the lookup: S is stored for stream 1, so the test asks for it
    // there.
    EXPECT_EQ(h.Get(u"S", 1).bytes, Dword(2));
    ASSERT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadBack(path, u"Odd").bytes, (Bytes{'b', 0, 0}));
    // Title was the target of two refused calls above, and still has its first value after the
    // save.
    EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Odd"));
}

// The value is a proper 16 bytes, so the refusal is about the missing place for it. The editor
// does not create a Header Extension, and reports WMED_E_UNSUPPORTED rather than a bad value.
TEST(SaveResize, AGuidNeedsAHeaderExtension) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const Bytes original = SimpleFile({ContentDescription(Utf16(u"T"))});
    WriteFile(path, original);
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    EXPECT_EQ(h.Set(u"WM/MediaClassPrimaryID", WMT_TYPE_GUID, Bytes(16, 7)), WMED_E_UNSUPPORTED);
    // Flush after a refused change succeeds with nothing to save, and the file stays the same byte
    // for byte.
    EXPECT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadFile(path), original);
}

// Pins the exact sequence of file system calls in a rewrite.
// AFailureAtAnyRewriteStepLeavesTheOldFileWhole refers to these calls by name and occurrence, so a
// change of the order here has to be carried over to its table.
TEST(SaveResize, RewriteMakesItsCallsInOrder) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    WriteFile(path, TaggedFile(PaddingAt::None));
    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    // Drops the calls made by Open, so that the next comparison sees those of SetText alone.
    layer.Reset();
    ASSERT_EQ(h.SetText(u"Title", u"Longer than it was"), S_OK);
    // The file is over a page: Open knew a lower bound of its length, and the
    // first change of the layout takes the true one (and the identity) from
    // the handle Open left open.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"Stat", "Close"}));
    layer.Reset();
    ASSERT_EQ(h.Flush(), S_OK);
    // The order carries the guarantee. The new file gets its permissions, header and copied media
    // and is synced before RenameOver, so the target's name never points to half-written data. The
    // target is examined again between the copy and the rename, and both handles are closed before
    // it. The directory is synced last, so that the rename itself lasts.
    EXPECT_EQ(layer.calls,
              (std::vector<std::string>{"OpenWrite", "Stat", "ReadAt", "ResolveFinalPath",
                                        "CreateTempBeside", "CopyPermissions", "WriteAt",
                                        "CopyRange", "Sync", "Stat", "ReadAt", "StatPath", "Stat",
                                        "Close", "Close", "RenameOver", "SyncDirectoryOf"}));
    // The temporary file lay beside the target and was named after it.
    ASSERT_EQ(layer.tempPaths.size(), 1u);
    // The name starts with a dot and the target's own name, in the target's folder. A rename
    // replaces a file in one step only within a file system, which is why the temporary file must
    // lie there.
    const Path16 prefix = Wide(folder.File(".a.wma.tarnwick-"));
    EXPECT_EQ(layer.tempPaths[0].substr(0, prefix.size()), prefix);
    // Six characters follow the prefix. They differ from run to run, so the test checks their
    // number and not their value.
    EXPECT_EQ(layer.tempPaths[0].size(), prefix.size() + 6);
}

// File systems commonly limit a name to 255 bytes. Built as in the test above, the temporary name
// would need 1 + 254 + 10 + 6 = 271, so the editor has to use a shorter one for the save to
// succeed.
TEST(SaveResize, ALongNameStillGetsATemporaryFileBesideIt) {
    TempFolder folder;
    const std::string path = folder.File(std::string(250, 'n') + ".wma"); // 254 bytes
    WriteFile(path, TaggedFile(PaddingAt::None));
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Longer than it was"), S_OK);
    ASSERT_EQ(h.Flush(), S_OK);
    EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Longer than it was"));
    // One name left means that the temporary file, whatever it was called, is gone.
    EXPECT_EQ(folder.Names().size(), 1u);
}

// Names a call by its place in the rewrite: occurrence counts from 1, so {"Stat", 2} is the second
// Stat that Flush makes.
struct StepCase {
    const char* name;
    int occurrence;
    HRESULT hr; // S_OK: the failure comes after the rename, which stands
};

// Fails each of the 17 calls of the rewrite in turn, one per case, with a fresh folder and editor.
// The two Close calls differ: a failing first one makes the save fail, while a failing second one
// does not. A failing SyncDirectoryOf does not either.
TEST(SaveResize, AFailureAtAnyRewriteStepLeavesTheOldFileWhole) {
    const StepCase cases[] = {
        {"OpenWrite", 1, WMED_E_WRITE},     {"Stat", 1, WMED_E_WRITE},
        {"ReadAt", 1, WMED_E_WRITE},        {"ResolveFinalPath", 1, WMED_E_WRITE},
        {"CreateTempBeside", 1, WMED_E_WRITE}, {"CopyPermissions", 1, WMED_E_WRITE},
        {"WriteAt", 1, WMED_E_WRITE},       {"CopyRange", 1, WMED_E_WRITE},
        {"Sync", 1, WMED_E_WRITE},          {"Stat", 2, WMED_E_WRITE},
        {"ReadAt", 2, WMED_E_WRITE},        {"StatPath", 1, WMED_E_WRITE},
        {"Stat", 3, WMED_E_WRITE},          {"Close", 1, WMED_E_WRITE},
        {"RenameOver", 1, WMED_E_WRITE},    {"Close", 2, S_OK},
        {"SyncDirectoryOf", 1, S_OK},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(c.occurrence));
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        const Bytes original = TaggedFile(PaddingAt::None);
        WriteFile(path, original);
        FaultLayer layer;
        EditorHarness h(layer);
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.SetText(u"Title", u"Longer than it was"), S_OK);
        // Armed after SetText, which makes a Stat and a Close of its own. This way occurrence 1
        // means the first such call within Flush.
        layer.ArmCall(c.name, c.occurrence, Fault::IoError);
        EXPECT_EQ(h.Flush(), c.hr);
        // Holds for failure and success alike: the temporary file has been either removed or
        // renamed.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.wma"});
        if (FAILED(c.hr)) {
            EXPECT_EQ(ReadFile(path), original);
            // Every handle gained in the save must be closed, also on the way out of a failure. A
            // call that failed is counted but gave no handle, so it is subtracted. A failing
            // CreateTempBeside leaves 1 + 1 - 1 = 1 Close, a failing CopyRange 1 + 1 = 2, and a
            // failing OpenWrite none.
            EXPECT_EQ(layer.Count("Close"), layer.Count("OpenWrite") +
                                                layer.Count("CreateTempBeside") -
                                                (c.name == std::string("OpenWrite")) -
                                                (c.name == std::string("CreateTempBeside")));
        } else {
            EXPECT_EQ(ReadBack(path, u"Title").bytes, Utf16(u"Longer than it was"));
        }
    }
}

// Saves the same change twice, once with the ordinary copy and once with CopyRange refused, and
// expects identical files.
TEST(SaveResize, WhereTheSystemCannotCopyTheRewriteCopiesThroughItsOwnReadsAndWrites) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    const std::string reference = folder.File("b.wma");
    WriteFile(path, TaggedFile(PaddingAt::None));
    WriteFile(reference, TaggedFile(PaddingAt::None));
    EditorHarness plain;
    ASSERT_EQ(plain.Open(reference), S_OK);
    ASSERT_EQ(plain.SetText(u"Title", u"Longer than it was"), S_OK);
    ASSERT_EQ(plain.Flush(), S_OK);

    FaultLayer layer;
    EditorHarness h(layer);
    ASSERT_EQ(h.Open(path), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Longer than it was"), S_OK);
    // Unsupported is handled differently from IoError: an IoError from CopyRange makes the save
    // fail, as the table above shows, while Unsupported makes the editor fall back to copying by
    // itself.
    layer.ArmCall("CopyRange", 1, Fault::Unsupported);
    EXPECT_EQ(h.Flush(), S_OK);
    // CopyRange is tried once, and after the refusal the editor does not go back to it.
    EXPECT_EQ(layer.Count("CopyRange"), 1);
    EXPECT_EQ(layer.Count("WriteAt"), 2); // the new header, then the media in one buffer
    EXPECT_EQ(ReadFile(path), ReadFile(reference));
}

// Renaming over the path as given would replace the link with a regular file and leave the target
// old. The rewrite must therefore work on the path the link leads to.
TEST(SaveResize, ASymlinkStaysASymlinkAndItsTargetIsReplaced) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
    const std::string target = folder.File("real/a.wma");
    const std::string link = folder.File("link.wma");
    WriteFile(target, TaggedFile(PaddingAt::None));
    // The link's text is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("real/a.wma", link.c_str()), 0);
    EditorHarness h;
    ASSERT_EQ(h.Open(link), S_OK);
    ASSERT_EQ(h.SetText(u"Title", u"Longer than it was"), S_OK);
    ASSERT_EQ(h.Flush(), S_OK);
    struct stat st;
    // lstat describes the link itself; stat would follow it and could not tell whether the link is
    // still there.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBack(target, u"Title").bytes, Utf16(u"Longer than it was"));
    // Names lists the top folder without going into "real", so this shows that nothing was left
    // beside the link.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.wma", "real"}));
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

// An object with bytes after its records, which the object's size covers.
Bytes WithStrayBytes(Bytes object, const Bytes& stray) {
    Append(object, stray);
    // The size is taken after the append, so it includes the stray bytes. It is a 64-bit field
    // behind the 16-byte GUID, hence the copy to offset 16; the object must already have its
    // 24-byte head. The object's record count is left as it was.
    Bytes size;
    Put64(size, object.size());
    std::copy(size.begin(), size.end(), object.begin() + 16);
    return object;
}

// The record count, not the object's size, says where the records end. An editor that raised the
// count but wrote at the end of the object would turn the stray bytes into an attribute named z
// and lose the new one behind them.
TEST(SaveResize, NewRecordsGoRightAfterTheLastOneNotAfterStrayBytes) {
    // Stray bytes that would read as a descriptor or record if counted.
    Bytes looksLikeADescriptor = {4, 0, 'z', 0, 0, 0, 0, 0, 2, 0, 'q', 0};
    Bytes looksLikeARecord = {0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 'z', 0, 0, 0, 'q', 0};
    const Bytes guid(16, 0x5A);
    // The library flag chooses both how the object is wrapped and which stray bytes to look for.
    // Library cases set a GUID, because that type sends a new attribute to the Metadata Library
    // instead of the Extended Content Description.
    struct Case {
        const char* what;
        Bytes object; // inside the Header Extension when it is a library
        bool library;
        const char16_t* name;
        WMT_ATTR_DATATYPE type;
        Bytes value;
    };
    const Case cases[] = {
        {"empty ECD", WithStrayBytes(ExtendedContent({}), looksLikeADescriptor), false, u"New",
         WMT_TYPE_STRING, Utf16(u"value")},
        {"ECD with one", WithStrayBytes(ExtendedContent({{u"A", kString, Utf16(u"a")}}), looksLikeADescriptor),
         false, u"New", WMT_TYPE_STRING, Utf16(u"value")},
        {"library with one",
         WithStrayBytes(MetadataLibrary({{0, 0, u"A", kString, Utf16(u"a")}}), looksLikeARecord), true,
         u"New", WMT_TYPE_GUID, guid},
        {"empty library", WithStrayBytes(MetadataLibrary({}), looksLikeARecord), true, u"New",
         WMT_TYPE_GUID, guid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        WriteFile(path, c.library ? SimpleFile({HeaderExtension({c.object})}) : SimpleFile({c.object}));
        EditorHarness h;
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.Set(c.name, c.type, c.value), S_OK);
        EXPECT_EQ(h.Get(c.name).bytes, c.value);
        EXPECT_EQ(h.Get(u"z").hr, WMED_E_NOT_FOUND); // the stray bytes are still not a record
        ASSERT_EQ(h.Flush(), S_OK);
        const Bytes saved = ReadFile(path);
        EXPECT_EQ(Inspect(saved).problem, "");
        // The stray bytes must survive as one run: the new record goes in front of them and does
        // not overwrite or split them.
        EXPECT_TRUE(Contains(saved, c.library ? looksLikeARecord : looksLikeADescriptor));
        EXPECT_EQ(ReadBack(path, c.name).bytes, c.value);
        EXPECT_EQ(ReadBack(path, u"z").hr, WMED_E_NOT_FOUND);
    }
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

// Separates a save that replaces a value's bytes from one that changes the layout. Only the latter
// touches the file size field, even where padding keeps the file at its old length.
TEST(SaveResize, AStaleFileSizeIsPutRightOnlyWhenTheLayoutChanges) {
    struct Case {
        const char* what;
        PaddingAt padding;
        std::u16string title;
        bool corrected;
    };
    // "B title" has the 7 characters of "A title", so no size changes. "A longer title" has 14 and
    // adds 14 bytes, which the padding takes in one case and a rewrite in the other.
    const Case cases[] = {
        {"same length: only the value's bytes", PaddingAt::Extension, u"B title", false},
        {"padding takes the growth", PaddingAt::Extension, u"A longer title", true},
        {"rewrite", PaddingAt::None, u"A longer title", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("a.wma");
        Bytes original = TaggedFile(c.padding);
        // In the File Properties Object the file size follows the 16-byte object GUID, the 8-byte
        // object size and the 16-byte file ID: 16 + 8 + 16 = 40.
        const std::size_t fileSizeAt = FindTopLevel(original, kFilePropertiesObject) + 40;
        for (int i = 0; i < 8; ++i) original[fileSizeAt + i] = i == 0 ? 0x10 : 0; // stale: 16
        WriteFile(path, original);
        EditorHarness h;
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.SetText(u"Title", c.title), S_OK);
        ASSERT_EQ(h.Flush(), S_OK);
        const Bytes saved = ReadFile(path);
        // An uncorrected field must still read 16, which shows that the save left it alone and did
        // not happen to write the right length.
        EXPECT_EQ(Inspect(saved).fileSizeField, c.corrected ? saved.size() : 16u);
    }
}

} // namespace
} // namespace editortest
