// The one table of Vorbis comment fields against the folded attributes.
#include "comment_names.h"

#include "comment_list.h"

namespace vorbis {

namespace {

// Other taggers spell the album artist with a blank or an underscore.
const char* const kTitle[] = {"TITLE", nullptr};
const char* const kAlbum[] = {"ALBUM", nullptr};
const char* const kAlbumArtist[] = {"ALBUMARTIST", "ALBUM ARTIST", "ALBUM_ARTIST", nullptr};
const char* const kArtist[] = {"ARTIST", nullptr};

const CommentName kNames[] = {
    {TEXT("Title"), kTitle},
    {TEXT("WM/AlbumTitle"), kAlbum},
    {TEXT("WM/AlbumArtist"), kAlbumArtist},
    {TEXT("Author"), kArtist},
};

bool SameAttribute(const WCHAR* a, const WCHAR* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

} // namespace

const CommentName* CommentNames(std::size_t* count) {
    *count = sizeof kNames / sizeof kNames[0];
    return kNames;
}

const CommentName* FindCommentName(const WCHAR* attribute) {
    for (const CommentName& row : kNames)
        if (SameAttribute(row.attribute, attribute)) return &row;
    return nullptr;
}

const CommentName* CommentNameOfField(std::string_view field) {
    for (const CommentName& row : kNames)
        for (const char* const* name = row.fields; *name; ++name)
            if (SameFieldName(field, *name)) return &row;
    return nullptr;
}

} // namespace vorbis
