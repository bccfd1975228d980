// The editor of every format: Open tries each format's editor in turn, the
// one that the file's name suggests first (only for speed: the content
// decides), and the one that opens the file serves it until Close.
#include "format_editor.h"

#include <cstdint>
#include <new>

#include "asf_editor.h"
#include "comment_metadata_editor.h"
#include "file_layer.h"
#include "id3_metadata_editor.h"
#include "mp4_metadata_editor.h"

namespace {

// Up to 7 ASCII letters packed into a number, the first in the lowest byte.
constexpr std::uint64_t Packed(const char* letters) {
    std::uint64_t packed = 0;
    for (int i = 0; letters[i] != 0 && i < 8; ++i)
        packed |= std::uint64_t{static_cast<unsigned char>(letters[i])} << (8 * i);
    return packed;
}

// The NUL-terminated path's extension (".mp3", ...) in lowercase ASCII,
// packed; 0 when the path has no dot in its last 7 units, or a unit past it
// is not ASCII. Only short extensions are asked for.
std::uint64_t PackedExtension(LPCWSTR path) {
    std::size_t length = 0;
    while (path[length] != 0) ++length;
    std::size_t dot = length;
    while (dot > 0 && length - dot < 6 && path[dot - 1] != '.') --dot;
    if (dot == 0 || path[dot - 1] != '.') return 0;
    std::uint64_t packed = 0;
    for (std::size_t from = dot - 1, i = 0; from < length; ++from, ++i) {
        const WCHAR c = path[from];
        if (c >= 0x80) return 0;
        const auto letter = static_cast<std::uint64_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        packed |= letter << (8 * i);
    }
    return packed;
}

// The formats in the order they are tried when the name suggests none. The
// FLAC and Ogg editor comes before the ID3v2 one: a FLAC file may begin with
// an ID3v2 tag.
enum Format { kAsf, kComments, kId3, kMp4, kFormats };

Format SuggestedBy(LPCWSTR path) {
    switch (PackedExtension(path)) {
    case Packed(".mp3"): return kId3;
    case Packed(".flac"):
    case Packed(".ogg"):
    case Packed(".oga"):
    case Packed(".opus"): return kComments;
    case Packed(".m4a"):
    case Packed(".m4b"):
    case Packed(".mp4"): return kMp4;
    default: return kAsf;
    }
}

class FormatEditor final : public IWMMetadataEditor {
public:
    explicit FormatEditor(IWMMetadataEditor* const (&editors)[kFormats]) {
        for (int i = 0; i < kFormats; ++i) editors_[i] = editors[i];
    }
    ~FormatEditor() {
        for (IWMMetadataEditor* editor : editors_) editor->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWMMetadataEditor)) {
            *object = static_cast<IWMMetadataEditor*>(this);
            AddRef();
            return S_OK;
        }
        // The open file's editor answers for its format; with none open, ASF's.
        return (open_ ? open_ : editors_[kAsf])->QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        if (!path) return E_POINTER;
        if (open_) return WMED_E_FILE_OPEN;
        const Format first = SuggestedBy(path);
        HRESULT hr = WMED_E_NOT_ASF;
        for (int turn = -1; turn < kFormats; ++turn) {
            if (turn == first) continue; // tried first
            IWMMetadataEditor* const editor = editors_[turn < 0 ? first : turn];
            hr = editor->Open(path);
            if (SUCCEEDED(hr)) open_ = editor;
            if (hr != WMED_E_NOT_ASF) break; // its format, or a failure that is not "not mine"
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (!open_) return WMED_E_NO_FILE;
        const HRESULT hr = open_->Close();
        open_ = nullptr;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return open_ ? open_->Flush() : WMED_E_NO_FILE; }

private:
    IWMMetadataEditor* editors_[kFormats] = {};
    IWMMetadataEditor* open_ = nullptr;
    ULONG references_ = 1;
};

} // namespace

HRESULT CreateFormatEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = nullptr;
    IWMMetadataEditor* editors[kFormats] = {};
    HRESULT hr = wmeditor::CreateAsfEditor(layer, &editors[kAsf]);
    if (SUCCEEDED(hr)) hr = vorbis::CreateCommentMetadataEditor(layer, &editors[kComments]);
    if (SUCCEEDED(hr)) hr = id3::CreateId3MetadataEditor(layer, &editors[kId3]);
    if (SUCCEEDED(hr)) hr = mp4::CreateMp4MetadataEditor(layer, &editors[kMp4]);
    if (SUCCEEDED(hr)) {
        *editor = new (std::nothrow) FormatEditor(editors);
        if (*editor) return S_OK;
        hr = E_OUTOFMEMORY;
    }
    for (IWMMetadataEditor* made : editors)
        if (made) made->Release();
    return hr;
}

HRESULT CreateFormatEditor(IWMMetadataEditor** editor) {
    return CreateFormatEditor(wmeditor::DefaultFileLayer(), editor);
}
