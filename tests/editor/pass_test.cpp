// The attribute pass through WMCreateEditor on real bytes: what the dialog's
// batch does with each file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "attribute_pass.h"
#include "asf_builder.h"
#include "editor_harness.h"

namespace editortest {
namespace {

using namespace asf;

Bytes Tagged(const std::u16string& title, const std::u16string& album, const std::u16string& artist) {
    return SimpleFile({ContentDescription(Utf16(title), Utf16(u"\uFF21uthor")),
                       ExtendedContent({{u"WM/AlbumTitle", kString, Utf16(album)},
                                        {u"WM/Composer", kString, Utf16(u"\uFF23")}}),
                       HeaderExtension({MetadataLibrary({{0, 0, u"WM/AlbumArtist", kString,
                                                          Utf16(artist)}})})});
}

TEST(Pass, FoldsTheThreeValuesInPlaceAndNothingElse) {
    TempFolder folder;
    const std::string path = folder.File("a.wma");
    WriteFile(path, Tagged(u"\uFF34\uFF49\uFF54\uFF4C\uFF45\u3000\uFF11", u"\uFF21lbum",
                           u"\uFF21rtist\uFF5E"));
    IWMMetadataEditor* editor = nullptr;
    ASSERT_EQ(WMCreateEditor(&editor), S_OK);
    ConvertFileTags(editor, Wide(path).c_str());
    // The Author and the composer are not the pass's; the tilde is not folded.
    EXPECT_EQ(ReadFile(path), Tagged(u"Title 1", u"Album", u"Artist\uFF5E"));
    // Run again: nothing left to fold, nothing written.
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const Bytes once = ReadFile(path);
    ConvertFileTags(editor, Wide(path).c_str());
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(path), once);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // A text file in the batch is passed over, and the editor goes on.
    const std::string text = folder.File("notes.txt");
    WriteFile(text, Bytes{'h', 'i'});
    ConvertFileTags(editor, Wide(text).c_str());
    EXPECT_EQ(ReadFile(text), (Bytes{'h', 'i'}));
    const std::string next = folder.File("b.wma");
    WriteFile(next, Tagged(u"\uFF22", u"x", u"y"));
    ConvertFileTags(editor, Wide(next).c_str());
    EXPECT_EQ(ReadFile(next), Tagged(u"B", u"x", u"y"));
    EXPECT_EQ(editor->Release(), 0u);
}

} // namespace
} // namespace editortest
