// The TagLib contender: the same fold through TagLib's ASF interface. For each
// file it folds the Content Description title and the first value of
// "WM/AlbumTitle" and "WM/AlbumArtist" (text only), and saves only on change.
//
// Usage: taglib_fold FILE...
// Prints nothing. Exit status 0, or 1 if a file was not valid or a save failed.
#include <taglib/asffile.h>
#include <taglib/asftag.h>

#include "taglib_fold_text.h"

namespace {

bool FoldAttribute(TagLib::ASF::Tag* tag, const char* name) {
    TagLib::ASF::AttributeListMap& attributes = tag->attributeListMap();
    auto found = attributes.find(name);
    if (found == attributes.end() || found->second.isEmpty()) return false;
    TagLib::ASF::Attribute& first = found->second.front();
    if (first.type() != TagLib::ASF::Attribute::UnicodeType) return false;
    TagLib::String value = first.toString();
    if (!FoldText(&value, true)) return false;
    TagLib::ASF::Attribute folded(value);
    folded.setLanguage(first.language());
    folded.setStream(first.stream());
    first = folded;
    return true;
}

bool FoldFile(const char* path) {
    TagLib::ASF::File file(path, false);
    if (!file.isValid() || !file.tag()) return false;
    TagLib::ASF::Tag* tag = file.tag();
    bool changed = false;
    TagLib::String title = tag->title();
    if (FoldText(&title, true)) {
        tag->setTitle(title);
        changed = true;
    }
    changed = FoldAttribute(tag, "WM/AlbumTitle") || changed;
    changed = FoldAttribute(tag, "WM/AlbumArtist") || changed;
    return !changed || file.save();
}

} // namespace

int main(int argc, char** argv) { return FoldEveryFile(argc, argv, FoldFile); }
