// The TagLib contender for FLAC, Ogg Vorbis and Opus files: the same fold of
// every TITLE, ALBUM and ALBUMARTIST ("ALBUM ARTIST", "ALBUM_ARTIST") value
// through TagLib's Xiph comment, saved only on change. The format is taken
// from the file's extension (.flac, .ogg, .opus).
//
// Usage: taglib_comment_fold FILE...
// Prints nothing. Exit status 0, or 1 if a file was not valid or a save failed.
#include <taglib/flacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>
#include <memory>
#include <string>

#include "taglib_fold_text.h"

namespace {

bool FoldComment(TagLib::Ogg::XiphComment* comment) {
    if (!comment) return false;
    bool changed = false;
    for (const char* key : {"TITLE", "ALBUM", "ALBUMARTIST", "ALBUM ARTIST", "ALBUM_ARTIST"}) {
        const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
        auto found = fields.find(key);
        if (found == fields.end()) continue;
        TagLib::StringList values = found->second;
        bool any = false;
        for (TagLib::String& value : values) any = FoldText(&value) || any;
        if (!any) continue;
        comment->removeFields(key);
        for (const TagLib::String& value : values) comment->addField(key, value, false);
        changed = true;
    }
    return changed;
}

bool EndsWith(const char* path, const char* extension) {
    const std::size_t length = std::strlen(path), size = std::strlen(extension);
    return length >= size && std::strcmp(path + length - size, extension) == 0;
}

bool FoldFile(const char* path) {
    if (EndsWith(path, ".flac")) {
        TagLib::FLAC::File file(path, false);
        if (!file.isValid()) return false;
        return !FoldComment(file.xiphComment(false)) || file.save();
    }
    if (EndsWith(path, ".opus")) {
        TagLib::Ogg::Opus::File file(path, false);
        if (!file.isValid()) return false;
        return !FoldComment(file.tag()) || file.save();
    }
    TagLib::Ogg::Vorbis::File file(path, false);
    if (!file.isValid()) return false;
    return !FoldComment(file.tag()) || file.save();
}

} // namespace

int main(int argc, char** argv) { return FoldEveryFile(argc, argv, FoldFile); }
