// The attributes that tarnwick-fold folds keep their Windows Media names
// inside; this one table says what each format calls them.
#pragma once

#include <windows.h>

#include <cstddef>

struct TagName {
    const WCHAR* windowsMedia; // "Title", "WM/AlbumTitle", ...
    const char* id3v22;        // the ID3v2.2 frame, three characters
    const char* id3v23;        // the ID3v2.3 and ID3v2.4 frame, four characters
    // The Vorbis comment fields, null-ended: the format's own name first, then
    // the spellings other taggers use (compared ignoring ASCII case).
    const char* const* vorbis;
    const char* mp4;           // the MP4 atom, its four bytes as ISO-8859-1
};

// Every row, in the order of the table in ARCHITECTURE.md.
const TagName* TagNames(std::size_t* count);

// The row whose Windows Media name is `name` exactly, or null.
const TagName* FindTagName(const WCHAR* name);

// The Windows Media name of the row that holds `name` as its Windows Media
// name, as one of its ID3v2 frames ("TPE1" gives "Author"), as one of its
// Vorbis comment fields in any ASCII case ("artist" gives "Author"; "title",
// a Windows Media name in another case, gives null) or as its MP4 atom
// ("©ART", with U+00A9, gives "Author"), or null.
const WCHAR* WindowsMediaNameOf(const WCHAR* name);

// The ID3v2 frame that `name` stands for in a tag of version 2.`major`: the
// frame of its row when `name` is a Windows Media name of the table, else
// `name` itself when it is a frame name of that version's length (capital
// letters and digits); null otherwise. The frame goes to `frame`, NUL-ended.
bool Id3FrameFor(const WCHAR* name, int major, char frame[5]);
