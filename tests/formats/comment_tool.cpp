// tarnwick-comment-tool: the FLAC and Ogg tag editors from the command line,
// for the real-file tests.
//   fold PATH [FIELD...]  folds the title, album and album artist fields (and
//                         any FIELD named) and saves; prints what it did
//   show PATH             prints the format and every field
// Output lines: "format NAME", "field NAME=VALUE", "changed NAME", "save in
// place OFFSET SIZE" or "save rewrite OLD NEW", "result 0xHHHHHHHH".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comment_names.h"
#include "comment_text.h"
#include "file_layer.h"
#include "flac_editor.h"
#include "fold_to_half_width.h"
#include "metadata_editor.h"
#include "native_name.h"
#include "ogg_editor.h"

namespace {

// The editor whose format the file's content is, opened; null if none is.
std::unique_ptr<vorbis::CommentEditor> OpenByContent(const std::u16string& path, HRESULT* hr) {
    wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer();
    std::unique_ptr<vorbis::CommentEditor> editors[] = {flac::CreateFlacEditor(layer),
                                                        ogg::CreateOggEditor(layer)};
    for (auto& editor : editors) {
        *hr = editor->Open(path.c_str());
        if (SUCCEEDED(*hr)) return std::move(editor);
        if (*hr != WMED_E_NOT_ASF) return nullptr;
    }
    return nullptr;
}

bool Folded(const std::vector<std::string>& extra, std::string_view name) {
    const TagName* row = vorbis::TagNameOfField(name);
    if (row && std::u16string_view(row->windowsMedia) != u"Author") return true;
    for (const std::string& field : extra)
        if (vorbis::SameFieldName(name, field)) return true;
    return false;
}

// The fold of a UTF-8 value, or false if it is not well-formed or unchanged.
bool FoldValue(std::string_view value, std::string* folded) {
    std::u16string units;
    if (!vorbis::DecodeUtf8(value, &units)) return false;
    units.push_back(0);
    if (!FoldToHalfWidth(units.data(), units.size())) return false;
    units.pop_back();
    return vorbis::EncodeUtf8(units, folded);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "fold") != 0 && std::strcmp(argv[1], "show") != 0)) {
        std::fprintf(stderr, "usage: %s fold|show PATH [FIELD...]\n", argv[0]);
        return 2;
    }
    const bool fold = std::strcmp(argv[1], "fold") == 0;
    const std::u16string path = NativeNameToUtf16(argv[2]);
    std::vector<std::string> extra(argv + 3, argv + argc);
    HRESULT hr = S_OK;
    auto editor = OpenByContent(path, &hr);
    if (!editor) {
        std::printf("result 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("format %s\n", editor->FormatName());
    for (std::size_t i = 0; i < editor->FieldCount(); ++i) {
        const std::string name(editor->Name(i)), value(editor->Value(i));
        if (!fold) {
            std::printf("field %s=%s\n", name.c_str(), value.c_str());
            continue;
        }
        std::string folded;
        if (Folded(extra, name) && FoldValue(value, &folded)) {
            editor->SetValue(i, folded);
            std::printf("changed %s\n", name.c_str());
        }
    }
    if (fold && editor->HasChanges()) {
        std::vector<std::uint8_t> newHead;
        hr = editor->PlanSave(&newHead);
        if (SUCCEEDED(hr)) {
            if (newHead.size() == editor->Head().size()) {
                const formats::HeadSpan span = formats::ChangedSpan(editor->Head(), newHead);
                std::printf("save in place %zu %zu\n", span.offset, span.size);
            } else {
                std::printf("save rewrite %zu %zu\n", editor->Head().size(), newHead.size());
            }
            hr = editor->Flush();
        }
    }
    editor->Close();
    std::printf("result 0x%08X\n", static_cast<unsigned>(hr));
    return FAILED(hr) ? 1 : 0;
}
