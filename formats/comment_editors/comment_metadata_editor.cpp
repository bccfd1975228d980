// The COM face of the FLAC and Ogg editors: their fields as UTF-16 with a
// terminating NUL, by place or by the first of a name.
#include "comment_metadata_editor.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <header_values.h>
#include <pending_save.h>

#include "asf_pending.h"

#include "comment_names.h"
#include "editor_faces.h"
#include "comment_text.h"
#include "flac_editor.h"
#include "ogg_editor.h"

namespace vorbis {

namespace {

using wmeditor::Guarded;

using WString = std::basic_string<WCHAR>;

// True if `name` (UTF-16) is `field` (ASCII) ignoring ASCII letter case.
bool SameName(const WCHAR* name, std::string_view field) {
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i == field.size()) return false;
        WCHAR a = name[i];
        char b = field[i];
        if (a >= 'a' && a <= 'z') a = static_cast<WCHAR>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != static_cast<unsigned char>(b)) return false;
    }
    return i == field.size();
}

// True if the NUL-terminated path ends in .ogg, .oga or .opus, in any letter case.
bool NamedOgg(const WCHAR* path) {
    std::size_t length = 0;
    while (path[length] != 0) ++length;
    for (const char* extension : {".ogg", ".oga", ".opus"}) {
        const std::size_t size = std::strlen(extension);
        if (length < size) continue;
        std::size_t i = 0;
        while (i < size && (path[length - size + i] | 0x20) == extension[i]) ++i;
        if (i == size) return true;
    }
    return false;
}

class CommentMetadataEditor final : public wmeditor::TextTagFaces {
public:
    explicit CommentMetadataEditor(wmeditor::FileLayer& layer)
        : flac_(flac::CreateFlacEditor(layer)), ogg_(ogg::CreateOggEditor(layer)) {}

    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        return Guarded([&]() -> HRESULT {
            if (!path) return E_POINTER;
            if (open_) return WMED_E_FILE_OPEN;
            HRESULT hr = WMED_E_NOT_ASF;
            // The name says which to try first, only for speed: the content decides.
            const bool ogg = NamedOgg(path);
            for (CommentEditor* editor : {ogg ? ogg_.get() : flac_.get(), ogg ? flac_.get() : ogg_.get()}) {
                hr = editor->Open(path);
                if (SUCCEEDED(hr)) {
                    open_ = editor;
                    ListEntries();
                }
                if (hr != WMED_E_NOT_ASF) break; // its format, or a failure that is not "not mine"
            }
            return hr;
        });
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (!open_) return WMED_E_NO_FILE;
        open_->Close();
        open_ = nullptr;
        entries_.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        if (!open_) return WMED_E_NO_FILE;
        return Guarded([&]() -> HRESULT { return open_->Flush(); });
    }

    // IWMHeaderInfo3: the first field of the name.
    HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* streamNumber, LPCWSTR name,
                                                 WMT_ATTR_DATATYPE* type, BYTE* value,
                                                 WORD* length) override {
        if (!streamNumber || !name || !type || !length) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        DWORD index = 0;
        const HRESULT hr = FindValue(*streamNumber, name, &index);
        if (FAILED(hr)) return hr;
        return Guarded([&]() -> HRESULT {
            if (!Units(index)) return WMED_E_BAD_VALUE;
            return wmeditor::CopyTextOut(units_.data(), units_.size(), type, value, length);
        });
    }

    // IWMHeaderValues.
    HRESULT STDMETHODCALLTYPE GetValueCount(DWORD* count) override {
        if (!count) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        *count = static_cast<DWORD>(entries_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                                       DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       DWORD* length) override {
        if (!place || !nameUnits || !type || !length) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        if (index >= entries_.size()) return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            const Entry& entry = entries_[index];
            *place = {WMED_IN_VORBIS_COMMENT, entry.copy, 0, 0, static_cast<DWORD>(entry.field)};
            const HRESULT named =
                wmeditor::CopyNameOut(entry.name.data(), entry.name.size(), name, nameUnits);
            if (FAILED(named)) return named;
            if (!Units(index)) return WMED_E_BAD_VALUE;
            return wmeditor::CopyTextOut(units_.data(), units_.size(), type, value, length);
        });
    }
    HRESULT STDMETHODCALLTYPE FindValue(WORD stream, LPCWSTR name, DWORD* index) override {
        if (!name || !index) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        if (stream != 0) return WMED_E_NOT_FOUND;
        const TagName* row = FindTagName(name);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const std::string_view field = open_->Name(entries_[i].field);
            if (row ? TagNameOfField(field) == row : SameName(name, field)) {
                *index = static_cast<DWORD>(i);
                return S_OK;
            }
        }
        return WMED_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE SetTextValue(DWORD index, const BYTE* value, DWORD length) override {
        if (!value && length) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        if (index >= entries_.size()) return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            if (!Units(index)) return WMED_E_BAD_VALUE;
            WString units(units_.size(), 0);
            if (!wmeditor::TakeTextIn(value, length, units.size(), units.data()))
                return WMED_E_BAD_VALUE;
            if (units.find(WCHAR(0)) != WString::npos) return WMED_E_BAD_VALUE;
            std::string text;
            if (!EncodeUtf8(units, &text)) return WMED_E_BAD_VALUE;
            const std::size_t field = entries_[index].field;
            const std::string before(open_->Value(field));
            HRESULT hr = open_->SetValue(field, text);
            if (FAILED(hr)) return hr;
            // The container must be able to take it; else the value stays.
            std::vector<std::uint8_t> planned;
            hr = open_->PlanSave(&planned);
            if (FAILED(hr)) {
                open_->SetValue(field, before);
                return hr == WMED_E_UNSUPPORTED ? WMED_E_LEFT_KEPT_DATA : hr;
            }
            return S_OK;
        });
    }

    // The head starts the file: a save that keeps its size writes in place at
    // the head's own offsets; one of another size rewrites the file.
    HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY* identity,
                                             DWORD* spanCount) override {
        if (!identity || !spanCount) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            *spanCount = 0;
            pendingRuns_.clear();
            if (!open_) return WMED_E_NO_FILE;
            if (!open_->HasChanges()) return S_OK;
            const HRESULT hr = open_->PlanSave(&pending_);
            if (FAILED(hr)) return hr;
            if (pending_.size() != open_->Head().size()) return WMED_E_UNSUPPORTED;
            const wmeditor::FileStat& stat = open_->FileState();
            *identity = {stat.device, stat.inode, stat.size};
            wmeditor::FindChangedRuns(open_->Head(), pending_, &pendingRuns_);
            *spanCount = static_cast<DWORD>(pendingRuns_.size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD index, WMED_PENDING_SPAN* span) override {
        if (!span) return E_POINTER;
        if (!open_) return WMED_E_NO_FILE;
        if (index >= pendingRuns_.size()) return E_INVALIDARG;
        const wmeditor::ByteRun& run = pendingRuns_[index];
        *span = {run.offset, static_cast<DWORD>(run.length), open_->Head().data() + run.offset,
                 pending_.data() + run.offset};
        return S_OK;
    }

    // A head of another size (FLAC with no room for the difference) is written
    // at the start of a new file, followed by every byte after the old head:
    // the run lies in the head, which holds any tag before the FLAC marker.
    // Ogg keeps its packet's length, so its saves are always in place.
    HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* identity,
                                                WMED_PENDING_REWRITE* rewrite) override {
        if (!identity || !rewrite) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            if (!open_) return WMED_E_NO_FILE;
            if (!open_->HasChanges()) return WMED_E_UNSUPPORTED;
            const HRESULT hr = open_->PlanSave(&rewritten_);
            if (FAILED(hr)) return hr;
            const std::vector<std::uint8_t>& head = open_->Head();
            if (rewritten_.size() == head.size()) return WMED_E_UNSUPPORTED;
            const wmeditor::FileStat& stat = open_->FileState();
            *identity = {stat.device, stat.inode, stat.size};
            *rewrite = {0, head.size(), rewritten_.size(), head.data(), rewritten_.data()};
            return S_OK;
        });
    }

private:
    struct Entry {
        std::size_t field;  // in the comment list
        WString name;       // the Windows Media name, or the field's own
        WORD copy;          // which field of that shown name, in list order
    };

    void ListEntries() {
        entries_.clear();
        for (std::size_t i = 0; i < open_->FieldCount(); ++i) {
            if (!open_->HasValue(i)) continue; // no '=': not a field of a name and a value
            const std::string_view field = open_->Name(i);
            WString name;
            if (const TagName* row = TagNameOfField(field))
                name = row->windowsMedia;
            else
                for (char c : field) name.push_back(static_cast<WCHAR>(static_cast<unsigned char>(c)));
            WORD copy = 0;
            for (const Entry& other : entries_) copy += other.name == name ? 1 : 0;
            entries_.push_back({i, std::move(name), copy});
        }
    }

    // The units of the entry's value; false if it is not well-formed UTF-8 or
    // holds a NUL, which text at the interface cannot.
    bool Units(DWORD index) {
        return DecodeUtf8(open_->Value(entries_[index].field), &units_) &&
               units_.find(WCHAR(0)) == WString::npos;
    }
    bool IsOpen() const override { return open_ != nullptr; }

    std::unique_ptr<CommentEditor> flac_;
    std::unique_ptr<CommentEditor> ogg_;
    CommentEditor* open_ = nullptr;
    std::vector<std::uint8_t> pending_;          // the head of the last GetPendingSave
    std::vector<std::uint8_t> rewritten_;        // the head of the last GetPendingRewrite
    std::vector<wmeditor::ByteRun> pendingRuns_; // its changed runs
    std::vector<Entry> entries_;
    WString units_;
};

} // namespace

HRESULT CreateCommentMetadataEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = nullptr;
    return Guarded([&]() -> HRESULT {
        *editor = new CommentMetadataEditor(layer);
        return S_OK;
    });
}

} // namespace vorbis
