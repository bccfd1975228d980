// The four interfaces that every tag editor offers (the metadata editor, the
// header information, every value with its place, the save it will make) and
// their IUnknown, written once for the ASF editor and each format's editor;
// what the editors of text tags answer alike; and the filling of the
// caller's buffers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "header_values.h"
#include "metadata_editor.h"
#include "pending_save.h"

namespace wmeditor {

// Runs an operation so that no exception leaves the interface.
template <typename Operation>
HRESULT Guarded(Operation operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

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

// The faces of an editor of text tags that changes values in place: a name
// it does not hold is never added, and no file is protected.
class TextTagFaces : public EditorFaces {
public:
    HRESULT STDMETHODCALLTYPE SetAttribute(WORD streamNumber, LPCWSTR name, WMT_ATTR_DATATYPE type,
                                           const BYTE* value, WORD length) override {
        if (!name || (!value && length)) return E_POINTER;
        DWORD index = 0;
        const HRESULT hr = FindValue(streamNumber, name, &index);
        if (hr == WMED_E_NOT_FOUND) return WMED_E_UNSUPPORTED;
        if (FAILED(hr)) return hr;
        if (type != WMT_TYPE_STRING) return WMED_E_BAD_VALUE;
        return SetTextValue(index, value, length);
    }
    HRESULT STDMETHODCALLTYPE IsProtected(BOOL* isProtected) override {
        if (!isProtected) return E_POINTER;
        if (!IsOpen()) return WMED_E_NO_FILE;
        *isProtected = FALSE;
        return S_OK;
    }

protected:
    virtual bool IsOpen() const = 0;
};

// The caller's buffers, as IWMHeaderInfo3 and IWMHeaderValues fill them.

// A name of `units` units and its NUL into `name`, if given; *nameUnits is the
// room in units and becomes the name's length.
inline HRESULT CopyNameOut(const WCHAR* shown, std::size_t units, WCHAR* name, DWORD* nameUnits) {
    if (name) {
        if (*nameUnits < units + 1) {
            *nameUnits = static_cast<DWORD>(units);
            return WMED_E_BUFFER_TOO_SMALL;
        }
        std::memcpy(name, shown, units * sizeof(WCHAR));
        name[units] = 0;
    }
    *nameUnits = static_cast<DWORD>(units);
    return S_OK;
}

// A text of `units` units and its NUL into `value`, if given; *length is the
// room in bytes and becomes the value's size. Too large for a `Length`:
// WMED_E_VALUE_TOO_LARGE.
template <typename Length>
HRESULT CopyTextOut(const WCHAR* text, std::size_t units, WMT_ATTR_DATATYPE* type, BYTE* value,
                    Length* length) {
    const std::size_t bytes = (units + 1) * sizeof(WCHAR);
    if (bytes > std::numeric_limits<Length>::max()) return WMED_E_VALUE_TOO_LARGE;
    *type = WMT_TYPE_STRING;
    if (value) {
        if (*length < bytes) {
            *length = static_cast<Length>(bytes);
            return WMED_E_BUFFER_TOO_SMALL;
        }
        std::memcpy(value, text, units * sizeof(WCHAR));
        std::memset(value + units * sizeof(WCHAR), 0, sizeof(WCHAR));
    }
    *length = static_cast<Length>(bytes);
    return S_OK;
}

// The units of a text handed in for a value of `units` units: false unless
// `length` is those units and a NUL.
inline bool TakeTextIn(const BYTE* value, DWORD length, std::size_t units, WCHAR* out) {
    if (length != (units + 1) * sizeof(WCHAR)) return false;
    if (value[length - 2] != 0 || value[length - 1] != 0) return false;
    std::memcpy(out, value, units * sizeof(WCHAR));
    return true;
}

} // namespace wmeditor
