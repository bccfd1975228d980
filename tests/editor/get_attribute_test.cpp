// Reading attributes: every object they come from, the lookup order, the type
// mapping, and the size query.
#include <gtest/gtest.h>

#include "asf_builder.h"
#include "editor_harness.h"

namespace editortest {
namespace {

using namespace asf;

// Builds files in memory with the asf_builder helpers, writes them to a temporary folder and reads
// attributes back through the editor. One test checks the value and type mapping from a single
// file holding many kinds of entry, and another fixes which entry wins when a name occurs more
// than once. The last two call GetAttributeByName directly where the buffer protocol or the name
// pointer matters: a null buffer asks for the size, and a second call fetches the bytes. Names,
// streams and result codes are compared exactly, so changing a built file means changing its table
// of cases too.
const Bytes kGuidValue = Guid("11223344-5566-7788-99AA-BBCCDDEEFF00");

// One file with attributes in every place the editor looks.
Bytes EveryKindOfAttribute() {
    // In the Metadata and Metadata Library entries the first number is the language and the second
    // the stream: "Lang" {0, 2} is found at stream 2, while "Tagged" {1, 0} is found at stream 0.
    // IsVBR is stored twice on purpose, as 4 bytes for the file and as 2 bytes for stream 1, and
    // both must read as the same 4-byte BOOL. Large has 70000 bytes because a WORD length ends at
    // 65535, so its size can't be reported.
    return SimpleFile({
        ContentDescription(Utf16(u"Song"), {}, Utf16(u""), Utf16(u"XY", false)),
        ExtendedContent({
            {u"WM/AlbumTitle", kString, Utf16(u"Album")},
            {u"title", kString, Utf16(u"lower case")},
            {u"IsVBR", kBool, Dword(1)},
            {u"ShortBool", kBool, Word(1)},
            {u"ZeroBool", kBool, Dword(0)},
            {u"WM/TrackNumber", kDword, Dword(7)},
            {u"Duration", kQword, Qword(0x0102030405060708ull)},
            {u"WM/Year16", kWord, Word(2004)},
            {u"WM/Picture", kBytes, Bytes{1, 2, 3}},
            {u"Empty", kString, {}},
        }),
        HeaderExtension({
            Metadata({{0, 1, u"IsVBR", kBool, Word(1)}, {0, 1, u"Mode", kDword, Dword(3)}}),
            MetadataLibrary({
                {0, 0, u"WM/AlbumArtist", kString, Utf16(u"Artist")},
                {0, 0, u"WM/MediaClassPrimaryID", kGuid, kGuidValue},
                {0, 0, u"Large", kBytes, Bytes(70000, 9)},
                {0, 2, u"Lang", kString, Utf16(u"stream two")},
                {1, 0, u"Tagged", kString, Utf16(u"language one")},
            }),
            Padding(100),
        }),
    });
}

// One look-up and its outcome. The type and bytes count only when hr is S_OK; failing rows leave
// them empty.
struct GetCase {
    const char16_t* name;
    WORD stream;
    HRESULT hr;
    WMT_ATTR_DATATYPE type;
    Bytes bytes;
};

// All rows run against one open editor, so a look-up that fails must not disturb the ones after
// it. The order matters for that: the miss on "TITLE" comes right after the hit on "title", and
// "IsVBR" is asked at stream 0 and later at stream 1.
TEST(GetAttribute, ReadsEverySourceWithItsInterfaceType) {
    TempFolder folder;
    const std::string path = folder.File("all.wma");
    WriteFile(path, EveryKindOfAttribute());
    const GetCase cases[] = {
        {u"Title", 0, S_OK, WMT_TYPE_STRING, Utf16(u"Song")},
        {u"Author", 0, WMED_E_NOT_FOUND, {}, {}},                  // length 0: absent
        {u"Copyright", 0, S_OK, WMT_TYPE_STRING, Bytes{0, 0}},     // the NUL alone
        {u"Description", 0, S_OK, WMT_TYPE_STRING, Utf16(u"XY", false)}, // no NUL stored
        {u"WM/AlbumTitle", 0, S_OK, WMT_TYPE_STRING, Utf16(u"Album")},
        {u"title", 0, S_OK, WMT_TYPE_STRING, Utf16(u"lower case")}, // names match exactly
        {u"TITLE", 0, WMED_E_NOT_FOUND, {}, {}},
        {u"IsVBR", 0, S_OK, WMT_TYPE_BOOL, Dword(1)},
        {u"ShortBool", 0, S_OK, WMT_TYPE_BOOL, Dword(1)}, // 2 bytes in the file, 4 here
        {u"ZeroBool", 0, S_OK, WMT_TYPE_BOOL, Dword(0)},
        {u"WM/TrackNumber", 0, S_OK, WMT_TYPE_DWORD, Dword(7)},
        {u"Duration", 0, S_OK, WMT_TYPE_QWORD, Qword(0x0102030405060708ull)},
        {u"WM/Year16", 0, S_OK, WMT_TYPE_WORD, Word(2004)},
        {u"WM/Picture", 0, S_OK, WMT_TYPE_BINARY, Bytes{1, 2, 3}},
        {u"Empty", 0, S_OK, WMT_TYPE_STRING, {}},
        {u"WM/AlbumArtist", 0, S_OK, WMT_TYPE_STRING, Utf16(u"Artist")},
        {u"WM/MediaClassPrimaryID", 0, S_OK, WMT_TYPE_GUID, kGuidValue},
        {u"Large", 0, WMED_E_VALUE_TOO_LARGE, {}, {}},
        {u"Tagged", 0, S_OK, WMT_TYPE_STRING, Utf16(u"language one")},
        {u"IsVBR", 1, S_OK, WMT_TYPE_BOOL, Dword(1)}, // the Metadata Object, 2 bytes stored
        {u"Mode", 1, S_OK, WMT_TYPE_DWORD, Dword(3)},
        {u"Mode", 0, WMED_E_NOT_FOUND, {}, {}},       // a stream's attribute is not the file's
        {u"Lang", 2, S_OK, WMT_TYPE_STRING, Utf16(u"stream two")},
        {u"Lang", 0, WMED_E_NOT_FOUND, {}, {}},
        {u"Title", 1, WMED_E_NOT_FOUND, {}, {}},
        {u"Missing", 0, WMED_E_NOT_FOUND, {}, {}},
    };
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    for (const GetCase& c : cases) {
        const std::u16string name = c.name;
        // Copying the UTF-16 units one by one into a narrow string works because the names in the
        // table are plain ASCII. The result is used only in the failure message.
        SCOPED_TRACE(std::string(name.begin(), name.end()) + " stream " + std::to_string(c.stream));
        const Value v = h.Get(name, c.stream);
        EXPECT_EQ(v.hr, c.hr);
        // After a failure there is no value to compare, and the row's type and bytes are only
        // placeholders.
        if (c.hr != S_OK) continue;
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.bytes, c.bytes);
    }
}

// The children are the header objects in the order they are written to the file, so a case can put
// an object that is looked up later ahead of one that is looked up earlier.
struct OrderCase {
    const char* what;
    std::vector<Bytes> children;
    const char16_t* name;
    std::u16string expected;
};

// The competing entries carry different texts, so the text returned tells which one was taken. The
// search goes by kind of object and not by position. With an empty Title, then an extended "ecd",
// then a second Content Description "second", the answer is "second": the Content Descriptions are
// all tried before the extended content is.
TEST(GetAttribute, LooksInContentThenExtendedThenLibraryAndTakesTheFirst) {
    const OrderCase cases[] = {
        {"content description before the others",
         {ContentDescription(Utf16(u"cd")), ExtendedContent({{u"Title", kString, Utf16(u"ecd")}}),
          HeaderExtension({MetadataLibrary({{0, 0, u"Title", kString, Utf16(u"ml")}})})},
         u"Title", u"cd"},
        {"an empty field falls through",
         {ContentDescription(Bytes{}), ExtendedContent({{u"Title", kString, Utf16(u"ecd")}})},
         u"Title", u"ecd"},
        {"content description first, wherever it lies",
         {HeaderExtension({MetadataLibrary({{0, 0, u"Title", kString, Utf16(u"ml")}})}),
          ExtendedContent({{u"Title", kString, Utf16(u"ecd")}}), ContentDescription(Utf16(u"cd"))},
         u"Title", u"cd"},
        {"an empty field in the first of two content descriptions",
         {ContentDescription(Bytes{}), ExtendedContent({{u"Title", kString, Utf16(u"ecd")}}),
          ContentDescription(Utf16(u"second"))},
         u"Title", u"second"},
        {"extended content before the library",
         {HeaderExtension({MetadataLibrary({{0, 0, u"A", kString, Utf16(u"ml")}})}),
          ExtendedContent({{u"A", kString, Utf16(u"ecd")}})},
         u"A", u"ecd"},
        {"first of two descriptors",
         {ExtendedContent({{u"A", kString, Utf16(u"one")}, {u"A", kString, Utf16(u"two")}})},
         u"A", u"one"},
        {"first of two records, whatever the language",
         {HeaderExtension({MetadataLibrary(
             {{2, 0, u"A", kString, Utf16(u"one")}, {0, 0, u"A", kString, Utf16(u"two")}})})},
         u"A", u"one"},
        {"library alone", {HeaderExtension({MetadataLibrary({{0, 0, u"A", kString, Utf16(u"ml")}})})},
         u"A", u"ml"},
    };
    TempFolder folder;
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("order.wma");
        WriteFile(path, SimpleFile(c.children));
        const Value v = ReadBack(path, c.name);
        EXPECT_EQ(v.hr, S_OK);
        EXPECT_EQ(v.bytes, Utf16(c.expected));
    }
}

// The length is both input and output: it gives the buffer's size going in and the value's size
// coming out, also when the buffer is too small. A caller can therefore allocate from the answer
// and call again.
TEST(GetAttribute, SizeQueryThenBuffersOfEverySize) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    WriteFile(path, SimpleFile({ContentDescription(Utf16(u"Song"))}));
    EditorHarness h;
    ASSERT_EQ(h.Open(path), S_OK);
    WORD stream = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_BINARY;
    WORD length = 0;
    ASSERT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, 10); // "Song" and its NUL, as stored

    BYTE buffer[16];
    // 0xEE occurs nowhere in the UTF-16 bytes of "Song", so a byte that still holds it was not
    // written.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    // One byte short of the 10 needed, the tightest buffer that must be refused. A partial copy of
    // the first 9 bytes would show at buffer[0].
    length = 9;
    EXPECT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, buffer, &length),
              WMED_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(buffer[0], 0xEE); // nothing copied

    length = 16;
    // Set back to a wrong type, so that the STRING checked below can only come from this call.
    type = WMT_TYPE_BINARY;
    ASSERT_EQ(h.info->GetAttributeByName(&stream, u"Title", &type, buffer, &length), S_OK);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(type, WMT_TYPE_STRING);
    EXPECT_EQ(Bytes(buffer, buffer + 10), Utf16(u"Song"));
    EXPECT_EQ(buffer[10], 0xEE); // nothing past the value
    EXPECT_EQ(stream, 0);
}

// The editor remembers its last look-up (the pass asks for a size, then the
// value); every change must make it look again.
TEST(GetAttribute, AsksAgainAfterEveryChange) {
    TempFolder folder;
    const std::string first = folder.File("first.wma");
    const std::string second = folder.File("second.wma");
    WriteFile(first, SimpleFile({ContentDescription(Utf16(u"Song")),
                                 ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(u"Album")}})}));
    WriteFile(second, SimpleFile({ContentDescription(Utf16(u"Other"))}));
    EditorHarness h;
    ASSERT_EQ(h.Open(first), S_OK);
    // This read gives the editor a remembered answer for Title; without it the read after SetText
    // could not show a stale one.
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"Song"));

    // A longer value lays the header out anew.
    ASSERT_EQ(h.SetText(u"Title", u"A much longer song title"), S_OK);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"A much longer song title"));
    // The change is now to a different attribute in another object, and it moves from "Album" to
    // the longer "New album".
    ASSERT_EQ(h.SetText(u"WM/AlbumTitle", u"New album"), S_OK);
    EXPECT_EQ(h.Get(u"WM/AlbumTitle").bytes, Utf16(u"New album"));
    ASSERT_EQ(h.Flush(), S_OK);
    // Saving must not bring back the old value or lose the new one, so the same name is asked
    // again after Flush.
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"A much longer song title"));

    // The same buffer holding another name, then a name that is not there.
    WCHAR name[16] = u"Title";
    WORD stream = 0;
    WMT_ATTR_DATATYPE type;
    WORD length = 0;
    ASSERT_EQ(h.info->GetAttributeByName(&stream, name, &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, Utf16(u"A much longer song title").size());
    // copy() writes the 13 characters and no terminator, so the NUL is set by hand; 14 units fit
    // in the array of 16.
    std::u16string(u"WM/AlbumTitle").copy(name, 13);
    name[13] = 0;
    ASSERT_EQ(h.info->GetAttributeByName(&stream, name, &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, Utf16(u"New album").size());
    EXPECT_EQ(h.Get(u"Author").hr, WMED_E_NOT_FOUND);

    // Another file under the same names.
    ASSERT_EQ(h.Close(), S_OK);
    // The same editor object is used again, so what it remembered of the first file must be gone.
    // Title exists in both files and must change to "Other", while the album title exists only in
    // the first and must now be missing.
    ASSERT_EQ(h.Open(second), S_OK);
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"Other"));
    EXPECT_EQ(h.Get(u"WM/AlbumTitle").hr, WMED_E_NOT_FOUND);
}

} // namespace
} // namespace editortest
