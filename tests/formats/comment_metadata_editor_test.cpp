// The FLAC and Ogg editors behind the metadata editor's interfaces: the
// dialog's pass folds the first field of each name through IWMHeaderInfo3,
// every field is a value of IWMHeaderValues with its place and shown name,
// and SetTextValue takes the same number of units and saves the UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <header_values.h>

#include "attribute_pass.h"
#include "comment_builder.h"
#include "comment_metadata_editor.h"
#include "comment_session.h"
#include "fault_layer.h"

namespace commenttest {
namespace {

using WString = std::basic_string<WCHAR>;

// The fullwidth A, U+FF21: three bytes in UTF-8 but one UTF-16 unit, so folding it to a plain A
// frees two bytes and keeps the unit count.
const char kWideA[] = "\xEF\xBC\xA1"; // Ａ

// Holds one reference to each of two interfaces on the same editor object and releases both at the
// end of the scope. The layer is taken by reference, so a test that passes its own must declare it
// before the Editor.
struct Editor {
    IWMMetadataEditor* editor = nullptr;
    IWMHeaderValues* values = nullptr;
    explicit Editor(wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer()) {
        // EXPECT, not ASSERT: the fatal gtest macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(vorbis::CreateCommentMetadataEditor(layer, &editor), S_OK);
        EXPECT_EQ(editor->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values)), S_OK);
    }
    ~Editor() {
        values->Release();
        editor->Release();
    }
    struct Value {
        HRESULT hr;
        WMED_VALUE_PLACE place;
        WString name;
        WString text;
    };
    // Reads one value into fixed buffers. The name and place are filled in even when the value
    // can't be read, so a caller can check them beside the failing hr; the text then stays empty.
    Value Get(DWORD index) {
        Value v{};
        WCHAR name[64];
        // Goes in as the buffer's capacity and comes back as the length of the name, without a
        // terminator.
        DWORD units = 64;
        BYTE bytes[512];
        DWORD length = sizeof bytes;
        WMT_ATTR_DATATYPE type;
        v.hr = values->GetValue(index, &v.place, name, &units, &type, bytes, &length);
        v.name.assign(name, units);
        // The length is in bytes and counts the terminator: "AB" comes back as 6, and 6 / 2 - 1
        // gives 2 units.
        if (SUCCEEDED(v.hr)) v.text.assign(reinterpret_cast<const WCHAR*>(bytes), length / 2 - 1);
        return v;
    }
};

TEST(CommentMetadataEditor, TheDialogsPassFoldsTheFirstFieldOfEachName) {
    for (const char* name : {"a.flac", "a.ogg"}) {
        SCOPED_TRACE(name);
        TempFolder dir;
        // The first two names differ only in case, so they count as one name and only the first is
        // folded.
        const Fields fields = {std::string("title=") + kWideA, std::string("TITLE=") + kWideA,
                               std::string("Album Artist=") + kWideA, std::string("ALBUM=") + kWideA,
                               std::string("ARTIST=") + kWideA};
        const Bytes original = std::string(name) == "a.flac"
                                   ? FlacFile({StreamInfo(), Comment(fields), Padding(10)})
                                   : OggFile(Codec::Vorbis, CommentList(fields, {1}));
        WriteFile(dir.File(name), original);
        Editor editor;
        // The pass opens and saves the file itself, so the test calls neither Open nor Flush.
        ConvertFileTags(editor.editor, Wide(dir.File(name)).c_str());
        HRESULT hr;
        auto check = OpenByContent(wmeditor::DefaultFileLayer(), dir.File(name), &hr);
        ASSERT_TRUE(check);
        // The second title stays wide as a repeat, and the pass leaves ARTIST wide too.
        const char* const expected[] = {"A", kWideA, "A", "A", kWideA};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(check->Value(i), expected[i]) << i;
        // Three folds free six bytes in all, yet the file keeps its size, since the save is made
        // in place.
        EXPECT_EQ(ReadFile(dir.File(name)).size(), original.size());
    }
}

TEST(CommentMetadataEditor, EveryFieldIsAValueWithItsPlaceAndShownName) {
    TempFolder dir;
    const Fields fields = {"TITLE=One", "comment=x", "ALBUM_ARTIST=B", "album artist=C", "NOEQUALS",
                           "TITLE=Two", "BAD=\xFF", "ARTIST=D"};
    WriteFile(dir.File("a.flac"), FlacFile({StreamInfo(), Comment(fields)}));
    Editor editor;
    ASSERT_EQ(editor.editor->Open(Wide(dir.File("a.flac")).c_str()), S_OK);
    DWORD count = 0;
    ASSERT_EQ(editor.values->GetValueCount(&count), S_OK);
    ASSERT_EQ(count, 7u); // the field with no '=' is no value
    // The record is the field's position in the comment and counts NOEQUALS, so from index 4 on it
    // is one ahead of the index. The copy counts earlier values with the same shown name: both
    // spellings of album artist give WM/AlbumArtist, copies 0 and 1.
    const struct {
        const char16_t* name;
        WORD copy;
        DWORD record;
        const char16_t* text; // null: not readable
    } expected[] = {
        {u"Title", 0, 0, u"One"},          {u"comment", 0, 1, u"x"},      {u"WM/AlbumArtist", 0, 2, u"B"},
        {u"WM/AlbumArtist", 1, 3, u"C"},   {u"Title", 1, 5, u"Two"},      {u"BAD", 0, 6, nullptr},
        {u"Author", 0, 7, u"D"},
    };
    for (DWORD i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const Editor::Value value = editor.Get(i);
        EXPECT_EQ(value.place.object, WMED_IN_VORBIS_COMMENT);
        EXPECT_EQ(value.place.copy, expected[i].copy);
        EXPECT_EQ(value.place.record, expected[i].record);
        EXPECT_EQ(value.name, WString(expected[i].name));
        // The lone 0xFF byte is not valid UTF-8, so BAD is still listed with its name and place
        // but its text can't be read.
        if (expected[i].text)
            EXPECT_EQ(value.text, WString(expected[i].text));
        else
            EXPECT_EQ(value.hr, WMED_E_BAD_VALUE);
    }
    // Starts at a value no field has, so a FindValue that leaves it unset can't pass.
    DWORD index = 99;
    EXPECT_EQ(editor.values->FindValue(0, u"WM/AlbumArtist", &index), S_OK);
    // Two fields share this shown name; the first is found.
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(editor.values->FindValue(0, u"Author", &index), S_OK);
    // The index among the values, not record 7.
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(editor.values->FindValue(0, u"COMMENT", &index), S_OK); // a field's own name, any case
    EXPECT_EQ(index, 1u);
    // The file has album artist fields but no ALBUM, and one must not match the other.
    EXPECT_EQ(editor.values->FindValue(0, u"WM/AlbumTitle", &index), WMED_E_NOT_FOUND);
    EXPECT_EQ(editor.values->FindValue(1, u"Title", &index), WMED_E_NOT_FOUND);
    editor.editor->Close();
}

TEST(CommentMetadataEditor, SetTextValueTakesTheSameUnitsAndSavesUtf8) {
    TempFolder dir;
    WriteFile(dir.File("a.opus"), OggFile(Codec::Opus, CommentList({std::string("TITLE=") + kWideA + "B"})));
    Editor editor;
    ASSERT_EQ(editor.editor->Open(Wide(dir.File("a.opus")).c_str()), S_OK);
    const char16_t folded[] = u"AB";
    // The old value is two units, 6 bytes with the terminator; 8 bytes is three units and is
    // refused, though "ABC" would be shorter in UTF-8 than the four bytes stored.
    EXPECT_EQ(editor.values->SetTextValue(0, reinterpret_cast<const BYTE*>(u"ABC"), 8), WMED_E_BAD_VALUE);
    EXPECT_EQ(editor.values->SetTextValue(0, reinterpret_cast<const BYTE*>(folded), sizeof folded), S_OK);
    // The new text can be read back before Flush.
    EXPECT_EQ(editor.Get(0).text, WString(u"AB"));
    ASSERT_EQ(editor.editor->Flush(), S_OK);
    editor.editor->Close();
    HRESULT hr;
    auto check = OpenByContent(wmeditor::DefaultFileLayer(), dir.File("a.opus"), &hr);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->Value(0), "AB");
}

TEST(CommentMetadataEditor, OpusDataToKeepLeavesTheValue) {
    TempFolder dir;
    // In an Opus comment header, a set low bit in the first byte after the list means that the
    // data there must be preserved.
    const Bytes original = OggFile(Codec::Opus, CommentList({std::string("TITLE=") + kWideA}, {0x01, 0x02}));
    WriteFile(dir.File("a.opus"), original);
    Editor editor;
    ASSERT_EQ(editor.editor->Open(Wide(dir.File("a.opus")).c_str()), S_OK);
    // One unit for one, so the length is not what refuses this change.
    EXPECT_EQ(editor.values->SetTextValue(0, reinterpret_cast<const BYTE*>(u"A"), 4), WMED_E_LEFT_KEPT_DATA);
    EXPECT_EQ(editor.Get(0).text, WString(u"\uFF21"));
    EXPECT_EQ(editor.editor->Flush(), S_OK); // nothing to write
    editor.editor->Close();
    EXPECT_EQ(ReadFile(dir.File("a.opus")), original);
}

TEST(CommentMetadataEditor, OtherFilesAreNotMediaFilesOfItsFormats) {
    TempFolder dir;
    WriteFile(dir.File("a.wma"), Bytes(300, 0x30));
    FaultLayer layer;
    Editor editor(layer);
    EXPECT_EQ(editor.editor->Open(Wide(dir.File("a.wma")).c_str()), WMED_E_NOT_ASF);
    // The format is settled by reading alone; a file of another kind is never opened for writing.
    EXPECT_EQ(layer.Count("OpenWrite"), 0);
    // A failed Open leaves no handle behind, without a call to Close.
    EXPECT_EQ(layer.OpenHandles(), 0u);
    DWORD count;
    EXPECT_EQ(editor.values->GetValueCount(&count), WMED_E_NO_FILE);
}

} // namespace
} // namespace commenttest
