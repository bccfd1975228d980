// The editor object behind WMCreateEditor: Open, the attribute calls, Flush and Close.
#include "asf_editor.h"

#include <new>

#include "asf_bytes.h"
#include "asf_document.h"
#include "asf_edit.h"
#include "asf_header_values.h"
#include "asf_lookup.h"
#include "asf_pending.h"
#include "pending_save.h"
#include "asf_protection.h"
#include "asf_read.h"
#include "asf_replace.h"
#include "asf_types.h"
#include "editor_faces.h"
#include "opened_file.h"
#include "save_by_rewrite.h"
#include "save_in_place.h"

namespace wmeditor {

namespace {

// From Open until the file's identity is needed (the first edit that changes
// the header's layout, or Flush with changes) or Close, the editor holds the
// file open for reading; a clean file costs an open, a read and a close.
class AsfEditor final : public EditorFaces {
public:
    explicit AsfEditor(FileLayer& layer) : layer_(layer) {
        document_.layer = &layer_;
        document_.file = &file_;
    }

    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        return Guarded([&]() -> HRESULT {
            if (!path) return E_POINTER;
            if (open_) return WMED_E_FILE_OPEN;
            lastLookUp_.Forget();
            ForgetFile(layer_, &file_); // one that a failure below left open
            const HRESULT hr =
                ReadHeaderFile(layer_, path, &firstRead_, &document_.current, &document_.model, &file_);
            if (FAILED(hr)) {
                document_.Clear();
                return hr;
            }
            document_.savedFileSizeField =
                LoadU64(document_.current.data() + document_.model.fileSizeOffset);
            protectedFile_ = IsProtectedHeader(document_.model);
            path_ = path;
            open_ = true;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Close() override {
        if (!open_) return WMED_E_NO_FILE;
        open_ = false;
        protectedFile_ = false;
        lastLookUp_.Forget();
        ForgetFile(layer_, &file_);
        document_.Clear();
        path_.clear();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Flush() override {
        return Guarded([&]() -> HRESULT {
            if (!open_) return WMED_E_NO_FILE;
            if (!document_.Changed()) return S_OK;
            lastLookUp_.Forget();
            HRESULT hr = IdentifyFile(layer_, &file_, WMED_E_WRITE);
            if (FAILED(hr)) return hr;
            const SavedFile file{path_.c_str(), file_.stat, &document_.saved};
            FileStat written = file_.stat;
            hr = document_.current.size() == document_.saved.size()
                     ? SaveInPlace(layer_, file, document_.current, &readBack_)
                     : SaveByRewrite(layer_, file, document_.current, &readBack_, &written);
            if (FAILED(hr)) return hr;
            // The editor's copy is now what the file holds.
            const std::uint64_t newLength = document_.NewFileLength();
            document_.ForgetSaved();
            document_.savedFileSizeField =
                LoadU64(document_.current.data() + document_.model.fileSizeOffset);
            file_.stat = written;
            file_.stat.size = newLength;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* streamNumber, LPCWSTR name,
                                                 WMT_ATTR_DATATYPE* type, BYTE* value,
                                                 WORD* length) override {
        if (!streamNumber || !name || !type || !length) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        const std::uint8_t* header = document_.current.data();
        const AsfAttribute* found = lastLookUp_.Find(document_.model, header, *streamNumber, name);
        if (!found) return WMED_E_NOT_FOUND;
        OutgoingValue out;
        const HRESULT hr = ValueForCaller(header, *found, &out);
        if (FAILED(hr)) return hr;
        const WORD size = static_cast<WORD>(out.length);
        if (value) {
            if (*length < size) {
                *length = size;
                return WMED_E_BUFFER_TOO_SMALL;
            }
            if (size) std::memcpy(value, out.bytes, size);
        }
        *type = out.type;
        *length = size;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetAttribute(WORD streamNumber, LPCWSTR name,
                                           WMT_ATTR_DATATYPE type, const BYTE* value,
                                           WORD length) override {
        return Guarded([&]() -> HRESULT {
            if (!name) return E_POINTER;
            if (!open_) return WMED_E_NO_FILE;
            if (protectedFile_) return WMED_E_PROTECTED;
            // The pass sets the value it has just read: the same look-up.
            const AsfAttribute* found =
                lastLookUp_.Find(document_.model, document_.current.data(), streamNumber, name);
            lastLookUp_.Forget();
            return SetAttributeValue(document_, streamNumber, name, found, type, value, length);
        });
    }

    HRESULT STDMETHODCALLTYPE IsProtected(BOOL* isProtected) override {
        if (!isProtected) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        *isProtected = protectedFile_ ? TRUE : FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetValueCount(DWORD* count) override {
        if (!count) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        *count = static_cast<DWORD>(document_.model.attributes.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetValue(DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                                       DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       DWORD* length) override {
        if (!open_) return WMED_E_NO_FILE;
        return GetValueAt(document_, index, place, name, nameUnits, type, value, length);
    }

    HRESULT STDMETHODCALLTYPE FindValue(WORD stream, LPCWSTR name, DWORD* index) override {
        if (!open_) return WMED_E_NO_FILE;
        return FindValueIndex(document_, stream, name, index);
    }

    HRESULT STDMETHODCALLTYPE SetTextValue(DWORD index, const BYTE* value, DWORD length) override {
        return Guarded([&]() -> HRESULT { // the first edit copies the header
            if (!open_) return WMED_E_NO_FILE;
            if (protectedFile_) return WMED_E_PROTECTED;
            lastLookUp_.Forget();
            return ReplaceTextValue(document_, index, value, length);
        });
    }

    HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY* identity,
                                             DWORD* spanCount) override {
        if (!identity || !spanCount) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            *spanCount = 0;
            pendingRuns_.clear();
            if (!open_) return WMED_E_NO_FILE;
            if (!document_.Changed()) return S_OK;
            if (document_.current.size() != document_.saved.size()) return WMED_E_UNSUPPORTED;
            // The identity that Flush checks the file against, taken as Flush takes it.
            const HRESULT hr = IdentifyFile(layer_, &file_, WMED_E_WRITE);
            if (FAILED(hr)) return hr;
            *identity = {file_.stat.device, file_.stat.inode, file_.stat.size};
            FindChangedRuns(document_.saved, document_.current, &pendingRuns_);
            *spanCount = static_cast<DWORD>(pendingRuns_.size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD index, WMED_PENDING_SPAN* span) override {
        if (!span) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        if (index >= pendingRuns_.size() || !document_.Changed()) return E_INVALIDARG;
        const ByteRun& run = pendingRuns_[index];
        // The Header Object starts the file: an offset in it is one in the file.
        *span = {run.offset, static_cast<DWORD>(run.length), document_.saved.data() + run.offset,
                 document_.current.data() + run.offset};
        return S_OK;
    }

    // A header of another size is written anew at the start of a new file,
    // followed by every byte after the old header.
    HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* identity,
                                                WMED_PENDING_REWRITE* rewrite) override {
        if (!identity || !rewrite) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            if (!open_) return WMED_E_NO_FILE;
            if (!document_.Changed() || document_.current.size() == document_.saved.size())
                return WMED_E_UNSUPPORTED;
            const HRESULT hr = IdentifyFile(layer_, &file_, WMED_E_WRITE);
            if (FAILED(hr)) return hr;
            *identity = {file_.stat.device, file_.stat.inode, file_.stat.size};
            *rewrite = {0, document_.saved.size(), document_.current.size(),
                        document_.saved.data(), document_.current.data()};
            return S_OK;
        });
    }

private:
    ~AsfEditor() { ForgetFile(layer_, &file_); }

    FileLayer& layer_;
    bool open_ = false;
    bool protectedFile_ = false;
    PathString path_;
    // What is known of the file on disk: its handle until it is identified,
    // then its state as saved. The document asks it for the file's length.
    OpenedFile file_;
    HeaderDocument document_;
    std::vector<std::uint8_t> readBack_;
    std::vector<std::uint8_t> firstRead_;
    LastLookUp lastLookUp_; // forgotten at every change of document_
    std::vector<ByteRun> pendingRuns_; // of the last GetPendingSave
};

} // namespace

HRESULT CreateAsfEditor(FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = new (std::nothrow) AsfEditor(layer);
    return *editor ? S_OK : E_OUTOFMEMORY;
}

} // namespace wmeditor

HRESULT WMCreateEditor(IWMMetadataEditor** editor) {
    return wmeditor::CreateAsfEditor(wmeditor::DefaultFileLayer(), editor);
}
