// Opening, folding and saving FLAC and Ogg files in the tests.
#include "comment_session.h"

#include "comment_fold.h"
#include "flac_editor.h"
#include "metadata_editor.h"
#include "ogg_editor.h"
#include "temp_folder.h"

namespace commenttest {

// Opens files by trying the FLAC editor and then the Ogg one. Only WMED_E_NOT_ASF moves on to the
// next; another failure ends the search and stays in `*hr`. FoldFile runs open, fold, Flush and
// Close in that order, and ValueOf reads a field back from an open editor.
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

int FoldFields(vorbis::CommentEditor& editor) { return FoldCommentFields(editor); }

HRESULT FoldFile(wmeditor::FileLayer& layer, const std::filesystem::path& path) {
    HRESULT hr = S_OK;
    auto editor = OpenByContent(layer, path, &hr);
    if (!editor) return hr;
    // The count is ignored, so Flush runs and gives the result even when nothing was folded.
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
