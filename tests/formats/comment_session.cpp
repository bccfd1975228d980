// Opening, folding and saving FLAC and Ogg files in the tests.
#include "comment_session.h"

#include "comment_names.h"
#include "comment_text.h"
#include "flac_editor.h"
#include "fold_to_half_width.h"
#include "metadata_editor.h"
#include "ogg_editor.h"
#include "temp_folder.h"

namespace commenttest {

std::unique_ptr<vorbis::CommentEditor> OpenByContent(wmeditor::FileLayer& layer,
                                                     const std::filesystem::path& path, HRESULT* hr) {
    std::unique_ptr<vorbis::CommentEditor> editors[] = {flac::CreateFlacEditor(layer),
                                                        ogg::CreateOggEditor(layer)};
    for (auto& editor : editors) {
        *hr = editor->Open(Wide(path).c_str());
        if (SUCCEEDED(*hr)) return std::move(editor);
        if (*hr != WMED_E_NOT_ASF) return nullptr;
    }
    return nullptr;
}

int FoldFields(vorbis::CommentEditor& editor) {
    int changed = 0;
    for (std::size_t i = 0; i < editor.FieldCount(); ++i) {
        const vorbis::CommentName* row = vorbis::CommentNameOfField(editor.Name(i));
        if (!row || std::u16string_view(row->attribute) == u"Author") continue;
        std::u16string units;
        if (!vorbis::DecodeUtf8(editor.Value(i), &units)) continue;
        units.push_back(0);
        if (!FoldToHalfWidth(units.data(), units.size())) continue;
        units.pop_back();
        std::string folded;
        if (vorbis::EncodeUtf8(units, &folded) && SUCCEEDED(editor.SetValue(i, folded))) ++changed;
    }
    return changed;
}

HRESULT FoldFile(wmeditor::FileLayer& layer, const std::filesystem::path& path) {
    HRESULT hr = S_OK;
    auto editor = OpenByContent(layer, path, &hr);
    if (!editor) return hr;
    FoldFields(*editor);
    hr = editor->Flush();
    editor->Close();
    return hr;
}

std::string ValueOf(const vorbis::CommentEditor& editor, const std::string& name) {
    for (std::size_t i = 0; i < editor.FieldCount(); ++i)
        if (vorbis::SameFieldName(editor.Name(i), name)) return std::string(editor.Value(i));
    return "(none)";
}

} // namespace commenttest
