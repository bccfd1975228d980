// The TagLib contender for M4A: the same fold through TagLib's MP4 interface.
// For each file it folds every string of ©nam, ©alb and aART and saves only
// on change.
//
// Usage: taglib_mp4_fold FILE...
// Prints nothing. Exit status 0, or 1 if a file was not valid or a save failed.
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include "taglib_fold_text.h"

namespace {

bool FoldFile(const char* path) {
    TagLib::MP4::File file(path, false);
    if (!file.isValid()) return false;
    TagLib::MP4::Tag* tag = file.tag();
    if (!tag) return true;
    bool changed = false;
    for (const char* key : {"\xC2\xA9nam", "\xC2\xA9" "alb", "aART"}) {
        const TagLib::String name(key, TagLib::String::UTF8);
        if (!tag->contains(name)) continue;
        TagLib::StringList values = tag->item(name).toStringList();
        bool folded = false;
        for (TagLib::String& value : values) folded = FoldText(&value) || folded;
        if (!folded) continue;
        tag->setItem(name, TagLib::MP4::Item(values));
        changed = true;
    }
    return !changed || file.save();
}

} // namespace

int main(int argc, char** argv) { return FoldEveryFile(argc, argv, FoldFile); }
