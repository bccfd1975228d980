// Folding the fields of a comment editor.
#include "comment_fold.h"

#include <string>

#include "comment_names.h"
#include "comment_text.h"
#include "fold_to_half_width.h"

// Runs each field with a known name, except those of the Author row, through decoding, folding and
// encoding, and counts the new values the editor accepted.
int FoldCommentFields(vorbis::CommentEditor& editor) {
    int changed = 0;
    for (std::size_t i = 0; i < editor.FieldCount(); ++i) {
        const TagName* row = vorbis::TagNameOfField(editor.Name(i));
        if (!row || std::basic_string_view<WCHAR>(row->windowsMedia) == TEXT("Author")) continue;
        std::basic_string<WCHAR> units;
        if (!vorbis::DecodeUtf8(editor.Value(i), &units)) continue;
        // The terminator is counted in the size passed on, and removed again before encoding so
        // that it never enters the value.
        units.push_back(0);
        if (!FoldToHalfWidth(units.data(), units.size())) continue;
        units.pop_back();
        std::string folded;
        if (vorbis::EncodeUtf8(units, &folded) && SUCCEEDED(editor.SetValue(i, folded))) ++changed;
    }
    return changed;
}
