// The COM face of the MP4 editor: its text values as UTF-16 with a terminating
// NUL (as ASF stores text), by place or by the first of a name; other values
// as binary bytes.
#include "mp4_metadata_editor.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <header_values.h>
#include <pending_save.h>

#include "editor_faces.h"
#include "mp4_editor.h"
#include "tag_names.h"

namespace mp4 {

namespace {

using wmeditor::Guarded;

bool IsText(std::uint32_t type) { return type == kUtf8Type || type == kUtf16Type; }

// The item's type as the interface names it: its row's Windows Media name, or
// its four bytes as ISO-8859-1.
std::basic_string<WCHAR> ShownName(std::uint32_t item) {
    std::size_t count = 0;
    const TagName* rows = TagNames(&count);
    std::basic_string<WCHAR> own;
    for (int shift = 24; shift >= 0; shift -= 8)
        own.push_back(static_cast<WCHAR>(static_cast<unsigned char>(item >> shift)));
    for (std::size_t i = 0; i < count; ++i) {
        const char* mp4 = rows[i].mp4;
        if (mp4 && std::char_traits<char>::length(mp4) == 4 &&
            FourCCAt(mp4) == item)
            return rows[i].windowsMedia;
    }
    return own;
}

// The item type that `name` stands for: its row's, for a Windows Media name of
// the table, else the name itself when it is four units below U+0100.
bool ItemFor(const WCHAR* name, std::uint32_t* item) {
    const char* mp4 = nullptr;
    if (const TagName* row = FindTagName(name)) mp4 = row->mp4;
    if (mp4 && std::char_traits<char>::length(mp4) == 4) {
        *item = FourCCAt(mp4);
        return true;
    }
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        if (name[i] == 0 || static_cast<char16_t>(name[i]) > 0xFF) return false;
        code = (code << 8) | static_cast<char16_t>(name[i]);
    }
    if (name[4] != 0) return false;
    *item = code;
    return true;
}

class Mp4MetadataEditor final : public wmeditor::TextTagFaces {
public:
    explicit Mp4MetadataEditor(wmeditor::FileLayer& layer) : editor_(layer) {}

    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        return Guarded([&]() -> HRESULT {
            if (!path) return E_POINTER;
            return editor_.Open(path);
        });
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        plan_ = nullptr;
        return editor_.Close();
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        return Guarded([&]() -> HRESULT { return editor_.Flush(); });
    }

    // IWMHeaderInfo3: the first data atom of the first item of the name.
    HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* streamNumber, LPCWSTR name,
                                                 WMT_ATTR_DATATYPE* type, BYTE* value,
                                                 WORD* length) override {
        if (!streamNumber || !name || !type || !length) return E_POINTER;
        DWORD index = 0;
        const HRESULT hr = FindValue(*streamNumber, name, &index);
        if (FAILED(hr)) return hr;
        DWORD size = *length;
        const HRESULT got = Describe(index, type, value, &size);
        if (size > 0xFFFF) return WMED_E_VALUE_TOO_LARGE;
        *length = static_cast<WORD>(size);
        return got;
    }

    // IWMHeaderValues.
    HRESULT STDMETHODCALLTYPE GetValueCount(DWORD* count) override {
        if (!count) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        *count = static_cast<DWORD>(editor_.Values().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                                       DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       DWORD* length) override {
        if (!place || !nameUnits || !type || !length) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (index >= editor_.Values().size()) return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            const Value& stored = editor_.Values()[index];
            *place = {WMED_IN_MP4_ITEM, static_cast<WORD>(stored.itemCopy), 0, 0, stored.record};
            const std::basic_string<WCHAR> shown = ShownName(stored.item);
            const HRESULT named = wmeditor::CopyNameOut(shown.data(), shown.size(), name, nameUnits);
            if (FAILED(named)) return named;
            return Describe(index, type, value, length);
        });
    }
    HRESULT STDMETHODCALLTYPE FindValue(WORD stream, LPCWSTR name, DWORD* index) override {
        if (!name || !index) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        std::uint32_t item = 0;
        if (stream != 0 || !ItemFor(name, &item)) return WMED_E_NOT_FOUND;
        const std::vector<Value>& values = editor_.Values();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i].item == item) {
                *index = static_cast<DWORD>(i);
                return S_OK;
            }
        return WMED_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE SetTextValue(DWORD index, const BYTE* value, DWORD length) override {
        if (!value && length) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (index >= editor_.Values().size()) return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            if (!IsText(editor_.Values()[index].type) || FAILED(editor_.GetText(index, &text_)))
                return WMED_E_BAD_VALUE;
            std::vector<WCHAR> units(text_.size());
            if (!wmeditor::TakeTextIn(value, length, units.size(), units.data()))
                return WMED_E_BAD_VALUE;
            const HRESULT set = editor_.SetText(index, units.data(), units.size());
            if (FAILED(set)) return set;
            // A change that no save could write is not kept.
            const HRESULT planned = editor_.Plan(nullptr);
            if (FAILED(planned)) {
                editor_.Unset(index);
                return planned == WMED_E_UNSUPPORTED || planned == WMED_E_LIMIT ? WMED_E_LEFT_NO_REWRITE
                                                                                : planned;
            }
            return S_OK;
        });
    }

    // The plan's one write in place; a rewrite is not in place.
    HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY* identity,
                                             DWORD* spanCount) override {
        if (!identity || !spanCount) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            *spanCount = 0;
            plan_ = nullptr;
            const SavePlan* plan = nullptr;
            const HRESULT hr = editor_.Plan(&plan);
            if (FAILED(hr)) return hr;
            if (plan->kind == SaveKind::Rewrite) return WMED_E_UNSUPPORTED;
            const wmeditor::FileStat& stat = editor_.FileState();
            *identity = {stat.device, stat.inode, stat.size};
            if (plan->kind == SaveKind::InPlace && !plan->written.empty()) {
                plan_ = plan;
                *spanCount = 1;
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD index, WMED_PENDING_SPAN* span) override {
        if (!span) return E_POINTER;
        if (index != 0 || !plan_) return E_INVALIDARG;
        *span = {plan_->offset, static_cast<DWORD>(plan_->written.size()), plan_->before.data(),
                 plan_->written.data()};
        return S_OK;
    }

    // A rewrite's new file holds the old one's bytes before moov, the new
    // moov and the old bytes after moov (mdat moves by moov's change of size,
    // and the new moov's chunk offsets say so): the run lies in moov.
    HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* identity,
                                                WMED_PENDING_REWRITE* rewrite) override {
        if (!identity || !rewrite) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            const SavePlan* plan = nullptr;
            const HRESULT hr = editor_.Plan(&plan);
            if (FAILED(hr)) return hr;
            if (plan->kind != SaveKind::Rewrite) return WMED_E_UNSUPPORTED;
            const wmeditor::FileStat& stat = editor_.FileState();
            *identity = {stat.device, stat.inode, stat.size};
            *rewrite = {plan->offset, plan->before.size(), plan->moov.size(), plan->before.data(),
                        plan->moov.data()};
            return S_OK;
        });
    }

private:
    bool IsOpen() const override { return editor_.IsOpen(); }

    // The value's type and bytes at the interface: text as UTF-16 with a NUL,
    // anything else as its bytes (binary); text that is not well-formed is
    // WMED_E_BAD_VALUE.
    HRESULT Describe(DWORD index, WMT_ATTR_DATATYPE* type, BYTE* value, DWORD* length) {
        const Value& stored = editor_.Values()[index];
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        if (IsText(stored.type)) {
            if (FAILED(editor_.GetText(index, &text_))) return WMED_E_BAD_VALUE;
            text_.push_back(0);
            bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
            size = text_.size() * sizeof(WCHAR);
            *type = WMT_TYPE_STRING;
        } else {
            editor_.ValueBytes(index, &bytes, &size);
            *type = WMT_TYPE_BINARY;
        }
        if (size > 0xFFFFFFFFu) return WMED_E_VALUE_TOO_LARGE;
        if (value) {
            if (*length < size) {
                *length = static_cast<DWORD>(size);
                return WMED_E_BUFFER_TOO_SMALL;
            }
            std::memcpy(value, bytes, size);
        }
        *length = static_cast<DWORD>(size);
        return S_OK;
    }

    Mp4Editor editor_;
    const SavePlan* plan_ = nullptr; // of the last GetPendingSave, while in place
    Text text_;
};

} // namespace

HRESULT CreateMp4MetadataEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = new (std::nothrow) Mp4MetadataEditor(layer);
    return *editor ? S_OK : E_OUTOFMEMORY;
}

} // namespace mp4
