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

namespace {

bool Fold(TagLib::String* text) {
    std::wstring units = text->toWString();
    bool changed = false;
    for (wchar_t& c : units) {
        if (c >= 0xFF01 && c <= 0xFF5D) {
            c = wchar_t(c - 0xFEE0);
            changed = true;
        } else if (c == 0x3000) {
            c = 0x20;
            changed = true;
        }
    }
    if (changed) *text = TagLib::String(units);
    return changed;
}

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
            for (TagLib::String& value : values) folded = Fold(&value) || folded;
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

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (!FoldFile(argv[i])) status = 1;
    return status;
}
