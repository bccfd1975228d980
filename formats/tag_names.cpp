// The one table of attribute names across the formats, and its look-ups.
#include "tag_names.h"

#include <initializer_list>

namespace {

const char* const kTitleFields[] = {"TITLE", nullptr};
const char* const kAlbumFields[] = {"ALBUM", nullptr};
const char* const kAlbumArtistFields[] = {"ALBUMARTIST", "ALBUM ARTIST", "ALBUM_ARTIST", nullptr};
const char* const kArtistFields[] = {"ARTIST", nullptr};

// The ID3v2 column is the platform's own correspondence of Windows Media
// attributes and ID3v2 frames.
const TagName kTagNames[] = {
    {TEXT("Title"), "TT2", "TIT2", kTitleFields, "\xA9nam"},
    {TEXT("WM/AlbumTitle"), "TAL", "TALB", kAlbumFields, "\xA9" "alb"},
    {TEXT("WM/AlbumArtist"), "TP2", "TPE2", kAlbumArtistFields, "aART"},
    {TEXT("Author"), "TP1", "TPE1", kArtistFields, "\xA9" "ART"},
};

bool SameName(const WCHAR* a, const WCHAR* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

} // namespace

const TagName* TagNames(std::size_t* count) {
    *count = sizeof kTagNames / sizeof kTagNames[0];
    return kTagNames;
}

const TagName* FindTagName(const WCHAR* name) {
    for (const TagName& row : kTagNames)
        if (SameName(row.windowsMedia, name)) return &row;
    return nullptr;
}

const WCHAR* WindowsMediaNameOf(const WCHAR* name) {
    if (const TagName* row = FindTagName(name)) return row->windowsMedia;
    for (const TagName& row : kTagNames)
        for (const char* frame : {row.id3v22, row.id3v23, row.mp4}) {
            // ISO-8859-1: the MP4 atoms' copyright sign is U+00A9.
            std::size_t i = 0;
            while (frame[i] != 0 && name[i] == static_cast<WCHAR>(static_cast<unsigned char>(frame[i]))) ++i;
            if (frame[i] == 0 && name[i] == 0) return row.windowsMedia;
        }
    // A Vorbis comment field of the table, in any ASCII letter case, unless it
    // is a Windows Media name in another case ("title" is a name of its own
    // in an ASF file, and still matches TITLE in a comment list).
    const auto upper = [](WCHAR c) { return c >= 'a' && c <= 'z' ? static_cast<WCHAR>(c - 32) : c; };
    for (const TagName& row : kTagNames) {
        std::size_t i = 0;
        while (row.windowsMedia[i] != 0 && upper(name[i]) == upper(row.windowsMedia[i])) ++i;
        if (row.windowsMedia[i] == 0 && name[i] == 0) return nullptr;
    }
    for (const TagName& row : kTagNames)
        for (const char* const* field = row.vorbis; *field; ++field) {
            std::size_t i = 0;
            while ((*field)[i] != 0 && upper(name[i]) == static_cast<WCHAR>((*field)[i])) ++i;
            if ((*field)[i] == 0 && name[i] == 0) return row.windowsMedia;
        }
    return nullptr;
}

bool Id3FrameFor(const WCHAR* name, int major, char frame[5]) {
    if (const TagName* row = FindTagName(name)) {
        const char* id = major == 2 ? row->id3v22 : row->id3v23;
        int i = 0;
        for (; id[i] != 0; ++i) frame[i] = id[i];
        frame[i] = 0;
        return true;
    }
    const std::size_t length = major == 2 ? 3 : 4;
    std::size_t units = 0;
    for (; name[units] != 0; ++units) {
        const WCHAR c = name[units];
        if (units == length || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        frame[units] = static_cast<char>(c);
    }
    if (units != length) return false;
    frame[units] = 0;
    return true;
}
