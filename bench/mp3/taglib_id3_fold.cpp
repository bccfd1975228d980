// The TagLib contender for MP3: the same fold through TagLib's ID3v2
// interface. For each file it folds every value of TIT2, TALB and TPE2 (text
// frames only) and saves only on change, keeping the tag's version and
// adding no ID3v1 tag.
//
// Usage: taglib_id3_fold FILE...
// Prints nothing. Exit status 0, or 1 if a file was not valid or a save failed.
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include "taglib_fold_text.h"

namespace {

bool FoldFile(const char* path) {
    TagLib::MPEG::File file(path, false);
    if (!file.isValid()) return false;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
    if (!tag) return true;
    bool changed = false;
    for (const char* id : {"TIT2", "TALB", "TPE2"}) {
        for (TagLib::ID3v2::Frame* frame : tag->frameList(id)) {
            auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
            if (!text) continue;
            TagLib::StringList values = text->fieldList();
            bool folded = false;
            for (TagLib::String& value : values) folded = FoldText(&value) || folded;
            if (!folded) continue;
            text->setText(values);
            changed = true;
        }
    }
    if (!changed) return true;
    const auto version = tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                     TagLib::File::DoNotDuplicate);
}

} // namespace

int main(int argc, char** argv) { return FoldEveryFile(argc, argv, FoldFile); }
