// The four interfaces that every tag editor offers (the metadata editor, the
// header information, every value with its place, the save it will make) and
// their IUnknown, written once for the ASF editor and each format's editor.
#pragma once

#include <windows.h>

#include "header_values.h"
#include "metadata_editor.h"
#include "pending_save.h"

namespace wmeditor {

class EditorFaces : public IWMMetadataEditor,
                    public IWMHeaderInfo3,
                    public IWMHeaderValues,
                    public IWMPendingSave {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWMMetadataEditor)) {
            *object = static_cast<IWMMetadataEditor*>(this);
        } else if (IsEqualGUID(riid, IID_IWMHeaderInfo) || IsEqualGUID(riid, IID_IWMHeaderInfo3)) {
            *object = static_cast<IWMHeaderInfo3*>(this);
        } else if (IsEqualGUID(riid, IID_IWMHeaderValues)) {
            *object = static_cast<IWMHeaderValues*>(this);
        } else if (IsEqualGUID(riid, IID_IWMPendingSave)) {
            *object = static_cast<IWMPendingSave*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    EditorFaces() = default;
    virtual ~EditorFaces() = default;

private:
    ULONG references_ = 1;
};

} // namespace wmeditor
