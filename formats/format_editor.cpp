// The editor of every format: Open tries each format's editor in turn, the
// one that the file's name suggests first (only for speed: the content
// decides), and the one that opens the file serves it until Close.
#include "format_editor.h"

#include <new>

#include "asf_editor.h"
#include "file_layer.h"
#include "id3_metadata_editor.h"

namespace {

// True if the NUL-terminated path ends in ".mp3" in any letter case.
bool NamedMp3(LPCWSTR path) {
    std::size_t length = 0;
    while (path[length] != 0) ++length;
    if (length < 4) return false;
    const WCHAR* end = path + length - 4;
    const auto lower = [](WCHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c + 32) : c; };
    return end[0] == '.' && lower(end[1]) == 'm' && lower(end[2]) == 'p' && end[3] == '3';
}

class FormatEditor final : public IWMMetadataEditor {
public:
    FormatEditor(IWMMetadataEditor* asf, IWMMetadataEditor* id3) : asf_(asf), id3_(id3) {}
    ~FormatEditor() {
        asf_->Release();
        id3_->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWMMetadataEditor)) {
            *object = static_cast<IWMMetadataEditor*>(this);
            AddRef();
            return S_OK;
        }
        // The open file's editor answers for its format; with none open, ASF's.
        return (open_ ? open_ : asf_)->QueryInterface(riid, object);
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
        IWMMetadataEditor* const order[2] = {NamedMp3(path) ? id3_ : asf_,
                                              NamedMp3(path) ? asf_ : id3_};
        HRESULT hr = WMED_E_NOT_ASF;
        for (IWMMetadataEditor* editor : order) {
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
    IWMMetadataEditor* asf_;
    IWMMetadataEditor* id3_;
    IWMMetadataEditor* open_ = nullptr;
    ULONG references_ = 1;
};

} // namespace

HRESULT CreateFormatEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = nullptr;
    IWMMetadataEditor* asf = nullptr;
    IWMMetadataEditor* id3 = nullptr;
    HRESULT hr = wmeditor::CreateAsfEditor(layer, &asf);
    if (SUCCEEDED(hr)) hr = id3::CreateId3MetadataEditor(layer, &id3);
    if (SUCCEEDED(hr)) {
        *editor = new (std::nothrow) FormatEditor(asf, id3);
        if (*editor) return S_OK;
        hr = E_OUTOFMEMORY;
    }
    if (asf) asf->Release();
    if (id3) id3->Release();
    return hr;
}

HRESULT CreateFormatEditor(IWMMetadataEditor** editor) {
    return CreateFormatEditor(wmeditor::DefaultFileLayer(), editor);
}
