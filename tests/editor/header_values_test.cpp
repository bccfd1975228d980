// IWMHeaderValues: every value of the header in header order with where it
// lies, and a text value set by its place with one in-place write.
#include <gtest/gtest.h>

#include "asf_builder.h"
#include "editor_harness.h"
#include "header_values.h"

namespace editortest {
namespace {

using namespace asf;

// Checks the interface that addresses header values by index instead of by name. The fixture
// writes a file made by Layout, opens it and queries the editor for IWMHeaderValues; the tests
// then walk, find, set and refuse values by their index in that layout. The indices are literal
// numbers in the tests, so adding, removing or moving an entry in Layout shifts them and the
// expected table together. Saves are checked by comparing the whole file with one built afresh
// from Layout.
const std::u16string kLong(2048, u'\uFF2C'); // 4098 bytes with the NUL

// The indices follow from this order: 0 to 4 are the five fields of the first Content Description,
// 5 to 7 the extended entries, 8 to 12 the second Content Description, 13 the Metadata entry, and
// 14 and 15 the library. The two parameters let a test build the file it expects after a save.
// Library entries give the language before the stream, so {1, 2} is language 1, stream 2.
std::vector<Bytes> Layout(const std::u16string& second, const std::u16string& library) {
    return {ContentDescription(Utf16(u"\uFF34"), Utf16(u"Au")),
            ExtendedContent({{u"title", kString, Utf16(second)},
                             {u"WM/Track", kDword, Dword(7)},
                             {u"Odd", 7, Word(1)}}),
            ContentDescription(Utf16(kLong)),
            HeaderExtension({Metadata({{0, 1, u"Title", kString, Utf16(u"\uFF33")}}),
                             MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString, Utf16(u"A")},
                                              {1, 2, u"wm/albumartist", kString,
                                               Utf16(library)}})})};
}

// The stream comes before the language here, the reverse of the entries in Layout. copy counts
// objects of the same kind, so the second Content Description is copy 1, and record counts from 0
// within one object.
struct Expected {
    WMED_VALUE_OBJECT object;
    WORD copy, stream, language;
    DWORD record;
    std::u16string name;
    HRESULT hr;
    WMT_ATTR_DATATYPE type;
    Bytes value;
};

// h is declared after folder, so it is destroyed first and the editor is gone before the folder
// is.
class HeaderValues : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.File("v.wma");
        original = SimpleFile(Layout(u"\uFF33econd", u"\u3000Lib"));
        WriteFile(path, original);
        ASSERT_EQ(h.Open(path), S_OK);
        ASSERT_EQ(h.editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)),
                  S_OK);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, and then values may still be
        // null.
        if (values) values->Release();
    }
    TempFolder folder;
    std::string path;
    Bytes original;
    EditorHarness h;
    IWMHeaderValues* values = nullptr;
};

TEST_F(HeaderValues, WalksEveryValueInHeaderOrderWithItsPlace) {
    const WMED_VALUE_OBJECT cd = WMED_IN_CONTENT_DESCRIPTION,
                            ecd = WMED_IN_EXTENDED_CONTENT_DESCRIPTION, md = WMED_IN_METADATA,
                            ml = WMED_IN_METADATA_LIBRARY;
    const std::vector<Expected> expected = {
        {cd, 0, 0, 0, 0, u"Title", S_OK, WMT_TYPE_STRING, Utf16(u"\uFF34")},
        {cd, 0, 0, 0, 1, u"Author", S_OK, WMT_TYPE_STRING, Utf16(u"Au")},
        {cd, 0, 0, 0, 2, u"Copyright", S_OK, WMT_TYPE_STRING, {}},
        {cd, 0, 0, 0, 3, u"Description", S_OK, WMT_TYPE_STRING, {}},
        {cd, 0, 0, 0, 4, u"Rating", S_OK, WMT_TYPE_STRING, {}},
        {ecd, 0, 0, 0, 0, u"title", S_OK, WMT_TYPE_STRING, Utf16(u"\uFF33econd")},
        {ecd, 0, 0, 0, 1, u"WM/Track", S_OK, WMT_TYPE_DWORD, Dword(7)},
        {ecd, 0, 0, 0, 2, u"Odd", WMED_E_BAD_VALUE, WMT_TYPE_STRING, {}},
        {cd, 1, 0, 0, 0, u"Title", S_OK, WMT_TYPE_STRING, Utf16(kLong)},
        {cd, 1, 0, 0, 1, u"Author", S_OK, WMT_TYPE_STRING, {}},
        {cd, 1, 0, 0, 2, u"Copyright", S_OK, WMT_TYPE_STRING, {}},
        {cd, 1, 0, 0, 3, u"Description", S_OK, WMT_TYPE_STRING, {}},
        {cd, 1, 0, 0, 4, u"Rating", S_OK, WMT_TYPE_STRING, {}},
        {md, 0, 1, 0, 0, u"Title", S_OK, WMT_TYPE_STRING, Utf16(u"\uFF33")},
        {ml, 0, 0, 0, 0, u"WM/AlbumArtist", S_OK, WMT_TYPE_STRING, Utf16(u"A")},
        {ml, 0, 2, 1, 1, u"wm/albumartist", S_OK, WMT_TYPE_STRING, Utf16(u"\u3000Lib")},
    };
    DWORD count = 0;
    ASSERT_EQ(values->GetValueCount(&count), S_OK);
    // Must stop the test on a mismatch, since the loop indexes expected with the editor's count.
    ASSERT_EQ(count, expected.size());
    for (DWORD i = 0; i < count; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        WMED_VALUE_PLACE place{};
        DWORD nameUnits = 0, length = 0;
        WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
        // With both buffers null this asks only for the place and the sizes. The entry "Odd" fails
        // with WMED_E_BAD_VALUE, yet its place and name length must still be filled in, which is
        // why they are checked before the loop skips failed values.
        EXPECT_EQ(values->GetValue(i, &place, nullptr, &nameUnits, &type, nullptr, &length), e.hr);
        EXPECT_EQ(place.object, e.object);
        EXPECT_EQ(place.copy, e.copy);
        EXPECT_EQ(place.stream, e.stream);
        EXPECT_EQ(place.language, e.language);
        EXPECT_EQ(place.record, e.record);
        ASSERT_EQ(nameUnits, e.name.size());
        if (FAILED(e.hr)) continue;
        std::u16string name(nameUnits + 1, u'?');
        Bytes value(length);
        // The size query counts the name without its NUL, but the buffer size passed in must
        // include it. For "Title" the query gives 5 and the call takes 6. The '?' fill shows that
        // the terminator really was written.
        nameUnits += 1;
        // Empty fields have a length of 0, for which value.data() may be null; the call must
        // succeed all the same.
        ASSERT_EQ(values->GetValue(i, &place, reinterpret_cast<WCHAR*>(name.data()), &nameUnits,
                                   &type, value.data(), &length),
                  S_OK);
        EXPECT_EQ(name, e.name + u'\0');
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(value, e.value);
    }
}

TEST_F(HeaderValues, FindsWhatGetAttributeByNameFinds) {
    struct Case {
        WORD stream;
        const char16_t* name;
        HRESULT hr;
        DWORD index;
    } cases[] = {
        {0, u"Title", S_OK, 0},         // the first Content Description, not the second
        {0, u"title", S_OK, 5},         // names match exactly: the ECD's
        {1, u"Title", S_OK, 13},        // the Metadata Object at stream 1
        {0, u"Copyright", WMED_E_NOT_FOUND, 0}, // an empty field counts as absent
        {0, u"wm/albumartist", WMED_E_NOT_FOUND, 0}, // at stream 2 only
        {2, u"wm/albumartist", S_OK, 15},
    };
    for (const Case& c : cases) {
        DWORD index = 99;
        EXPECT_EQ(values->FindValue(c.stream, reinterpret_cast<LPCWSTR>(c.name), &index), c.hr)
            << c.stream;
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST_F(HeaderValues, SetsTextByItsPlaceWithOneInPlaceSaveAndNothingElse) {
    // Each full-width character becomes one ASCII character, so the number of UTF-16 units stays
    // the same: 2048 and the NUL, 4098 bytes before and after. The ideographic space in the
    // library value is replaced by a plain one in the same way. SetTextValue needs this, as it
    // refuses a text of another length.
    const Bytes folded = Utf16(std::u16string(2048, u'L'));
    const Bytes library = Utf16(u" Lib");
    ASSERT_EQ(values->SetTextValue(8, folded.data(), static_cast<DWORD>(folded.size())), S_OK);
    ASSERT_EQ(values->SetTextValue(15, library.data(), static_cast<DWORD>(library.size())), S_OK);
    // The look-up by name still finds the first copy, unchanged.
    EXPECT_EQ(h.Get(u"Title").bytes, Utf16(u"\uFF34"));
    ASSERT_EQ(h.Flush(), S_OK);
    h.Close();
    std::vector<Bytes> layout = Layout(u"\uFF33econd", u" Lib");
    // Child 2 is the second Content Description, whose Title is value 8. Every other child is as
    // in the original, so a stray change anywhere else in the file fails the comparison.
    layout[2] = ContentDescription(folded);
    EXPECT_EQ(ReadFile(path), SimpleFile(layout));
}

TEST_F(HeaderValues, RefusesWhatWouldChangeTheLayoutOrIsNotText) {
    const Bytes shorter = Utf16(u"S");
    const Bytes dword = Dword(8);
    // Each row breaks one rule. Value 5 is 14 bytes and the new text only 4; value 6 gets 4 bytes
    // for 4, so only its type can be the reason; and 16 is the count itself, one past the last
    // index.
    struct Refusal {
        DWORD index;
        const Bytes& value;
        HRESULT hr;
    } refusals[] = {
        {5, shorter, WMED_E_BAD_VALUE},  // another length
        {6, dword, WMED_E_BAD_VALUE},    // a DWORD
        {16, shorter, E_INVALIDARG},     // past the last value
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(values->SetTextValue(r.index, r.value.data(), static_cast<DWORD>(r.value.size())),
                  r.hr)
            << r.index;
    WMED_VALUE_PLACE place;
    // "title" needs 6 units with its NUL, so 2 is too few. The length reported is 5, without the
    // NUL, and a caller must add one before trying again.
    DWORD nameUnits = 2, length = 0;
    WMT_ATTR_DATATYPE type;
    WCHAR name[2];
    EXPECT_EQ(values->GetValue(5, &place, name, &nameUnits, &type, nullptr, &length),
              WMED_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(nameUnits, 5u);
    BYTE small[2];
    length = sizeof small;
    // The name pointer is null here, so only the value's buffer can be too small: 2 bytes for 14.
    EXPECT_EQ(values->GetValue(5, &place, nullptr, &nameUnits, &type, small, &length),
              WMED_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, Utf16(u"\uFF33econd").size());
    ASSERT_EQ(h.Flush(), S_OK);
    h.Close();
    // Neither the refused sets nor the failed reads may leave a change behind for Flush to write.
    EXPECT_EQ(ReadFile(path), original);
    // The interface pointer outlives the open file: after Close it can still be called and answers
    // WMED_E_NO_FILE. length only serves as a DWORD to pass.
    EXPECT_EQ(values->GetValueCount(&length), WMED_E_NO_FILE);
}

} // namespace
} // namespace editortest
