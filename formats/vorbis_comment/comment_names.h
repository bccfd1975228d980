// The Vorbis comment fields that stand for each folded attribute. The
// attributes keep their Windows Media names inside; field names compare
// ignoring ASCII letter case, as the format says.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace vorbis {

struct CommentName {
    const WCHAR* attribute;      // "Title", "WM/AlbumTitle", "WM/AlbumArtist", "Author"
    const char* const* fields;   // the field names that hold it, null-ended
};

// Every row: the three folded attributes, then Author (folded with --tag).
const CommentName* CommentNames(std::size_t* count);

// The row of the Windows Media name `attribute` (exactly), or null.
const CommentName* FindCommentName(const WCHAR* attribute);

// The row whose fields include `field` (in any ASCII case), or null.
const CommentName* CommentNameOfField(std::string_view field);

} // namespace vorbis
