// The COM face of the ID3v2 editor: its values as UTF-16 with a terminating
// NUL (as ASF stores text), by place or by the first of a name.
#include "id3_metadata_editor.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <header_values.h>
#include <pending_save.h>

#include "editor_faces.h"
#include "id3_editor.h"
#include "id3_text.h"
#include "tag_names.h"

namespace id3 {

namespace {

using wmeditor::Guarded;

// Values of frames that cannot be read at all (compressed, encrypted, not
// well-formed) still stand in the list, one per frame, so that the pass can
// say it left them.
bool Unreadable(Hold hold) {
    return hold == Hold::Compressed || hold == Hold::Encrypted || hold == Hold::Unreadable ||
           hold == Hold::UnknownFlags;
}

class Id3MetadataEditor final : public wmeditor::TextTagFaces {
public:
    explicit Id3MetadataEditor(wmeditor::FileLayer& layer) : editor_(layer) {}

    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
        return Guarded([&]() -> HRESULT {
            if (!path) return E_POINTER;
            if (editor_.IsOpen()) return WMED_E_FILE_OPEN;
            const HRESULT hr = editor_.Open(path);
            if (SUCCEEDED(hr)) ListEntries();
            return hr;
        });
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        editor_.Close();
        entries_.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        return Guarded([&]() -> HRESULT { return editor_.Flush(); });
    }

    // IWMHeaderInfo3: the first value of the first frame of the name.
    HRESULT STDMETHODCALLTYPE GetAttributeByName(WORD* streamNumber, LPCWSTR name,
                                                 WMT_ATTR_DATATYPE* type, BYTE* value,
                                                 WORD* length) override {
        if (!streamNumber || !name || !type || !length) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        DWORD index = 0;
        HRESULT hr = FindValue(*streamNumber, name, &index);
        if (FAILED(hr)) return hr;
        if (entries_[index].unreadable) return WMED_E_BAD_VALUE;
        return Guarded([&]() -> HRESULT {
            Units(index);
            return wmeditor::CopyTextOut(units_.data(), units_.size(), type, value, length);
        });
    }

    // IWMHeaderValues (a frame that cannot be written is held on its own: see
    // SetTextValue).
    HRESULT STDMETHODCALLTYPE GetValueCount(DWORD* count) override {
        if (!count) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        *count = static_cast<DWORD>(entries_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                                       DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       DWORD* length) override {
        if (!place || !nameUnits || !type || !length) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (index >= entries_.size()) return E_INVALIDARG;
        return Guarded([&]() -> HRESULT {
            const Entry& entry = entries_[index];
            *place = {entry.v1          ? WMED_IN_ID3V1_TAG
                      : entry.laterTag ? WMED_IN_ID3_LATER_TAG
                                       : WMED_IN_ID3_FRAME,
                      entry.copy, 0, 0, entry.valueIndex};
            const HRESULT named =
                wmeditor::CopyNameOut(entry.name.data(), entry.name.size(), name, nameUnits);
            if (FAILED(named)) return named;
            if (entry.v1) return WMED_E_LEFT_ID3V1;
            if (entry.unreadable) return UnreadableAnswer(entry);
            Units(index);
            return wmeditor::CopyTextOut(units_.data(), units_.size(), type, value, length);
        });
    }
    HRESULT STDMETHODCALLTYPE FindValue(WORD stream, LPCWSTR name, DWORD* index) override {
        if (!name || !index) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (stream != 0 || !editor_.HasTag()) return WMED_E_NOT_FOUND;
        char frame[5];
        if (!Id3FrameFor(name, editor_.tag().major, frame)) return WMED_E_NOT_FOUND;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].v1 && !entries_[i].laterTag &&
                std::strcmp(entries_[i].frame, frame) == 0) {
                *index = static_cast<DWORD>(i);
                return S_OK;
            }
        return WMED_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE SetTextValue(DWORD index, const BYTE* value, DWORD length) override {
        if (!value && length) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (index >= entries_.size()) return E_INVALIDARG;
        const Entry& entry = entries_[index];
        if (entry.unreadable) return WMED_E_BAD_VALUE;
        if (entry.laterTag) return WMED_E_LEFT_LATER_TAG;
        return Guarded([&]() -> HRESULT {
            Units(index);
            std::vector<WCHAR> units(units_.size());
            if (!wmeditor::TakeTextIn(value, length, units.size(), units.data()))
                return WMED_E_BAD_VALUE;
            switch (editor_.SetValue(entry.value, units.data(), units.size())) {
            case SetResult::Set: return S_OK;
            case SetResult::Held:
                switch (editor_.Info(entry.value).hold) {
                case Hold::ReadOnly: return WMED_E_LEFT_READ_ONLY;
                case Hold::Checksum: return WMED_E_LEFT_CHECKSUM;
                default: return WMED_E_BAD_VALUE; // ISO-8859-1: no fold changes it
                }
            case SetResult::Unsynchronised: return WMED_E_LEFT_UNSYNCHRONISED;
            case SetResult::NoRoom: return WMED_E_LEFT_NO_ROOM;
            case SetResult::BadValue: return WMED_E_BAD_VALUE;
            }
            return E_FAIL;
        });
    }

    // The tag starts the file, and its save keeps its size: the one span
    // Flush writes, at the tag's own offsets.
    HRESULT STDMETHODCALLTYPE GetPendingSave(WMED_FILE_IDENTITY* identity,
                                             DWORD* spanCount) override {
        if (!identity || !spanCount) return E_POINTER;
        return Guarded([&]() -> HRESULT {
            *spanCount = 0;
            wmeditor::FileStat stat;
            const HRESULT hr = editor_.PendingSave(&stat, &pendingOffset_, &pendingBefore_,
                                                   &pendingWritten_);
            if (FAILED(hr)) return hr;
            *identity = {stat.device, stat.inode, stat.size};
            *spanCount = pendingWritten_.empty() ? 0 : 1;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetPendingSpan(DWORD index, WMED_PENDING_SPAN* span) override {
        if (!span) return E_POINTER;
        if (!editor_.IsOpen()) return WMED_E_NO_FILE;
        if (index != 0 || pendingWritten_.empty()) return E_INVALIDARG;
        *span = {pendingOffset_, static_cast<DWORD>(pendingWritten_.size()), pendingBefore_.data(),
                 pendingWritten_.data()};
        return S_OK;
    }

    // The tag is always saved in place: nothing is written anew.
    HRESULT STDMETHODCALLTYPE GetPendingRewrite(WMED_FILE_IDENTITY* identity,
                                                WMED_PENDING_REWRITE* rewrite) override {
        if (!identity || !rewrite) return E_POINTER;
        return WMED_E_UNSUPPORTED;
    }

private:
    struct Entry {
        const char* frame;
        std::basic_string<WCHAR> name; // the Windows Media name, or the frame id
        WORD copy;                     // which frame of that id
        DWORD valueIndex;              // which value of the frame
        std::size_t value;             // the editor's value index
        bool unreadable;
        bool v1 = false;               // a field of the ID3v1 tag
        std::size_t laterTag = 0;      // 1 + which later tag holds it (`value` is its frame)
        std::size_t frameIndex = 0;    // its frame in its tag
    };

    void ListEntries() {
        entries_.clear();
        const Tag& tag = editor_.tag();
        std::size_t next = 0; // the editor's next value
        for (std::size_t f = 0; f < tag.frames.size(); ++f) {
            const Frame& frame = tag.frames[f];
            if (!frame.isText) continue;
            WORD copy = 0;
            for (std::size_t e = 0; e < f; ++e)
                copy += std::strcmp(tag.frames[e].id, frame.id) == 0 ? 1 : 0;
            const std::basic_string<WCHAR> name = ShownName(frame.id, tag.major);
            if (Unreadable(frame.hold) || frame.values.empty()) {
                if (Unreadable(frame.hold)) {
                    Entry entry{frame.id, name, copy, 0, next, true};
                    entry.frameIndex = f;
                    entries_.push_back(entry);
                }
                continue;
            }
            for (std::size_t v = 0; v < frame.values.size(); ++v)
                entries_.push_back({frame.id, name, copy, static_cast<DWORD>(v), next++, false});
        }
        // The values of later tags, read and never changed.
        const std::vector<Tag>& later = editor_.notices().laterTags;
        for (std::size_t t = 0; t < later.size(); ++t)
            for (std::size_t f = 0; f < later[t].frames.size(); ++f) {
                const Frame& frame = later[t].frames[f];
                if (!frame.isText || Unreadable(frame.hold)) continue;
                for (std::size_t v = 0; v < frame.values.size(); ++v) {
                    Entry entry{frame.id, ShownName(frame.id, later[t].major), static_cast<WORD>(t),
                                static_cast<DWORD>(v), f, false};
                    entry.laterTag = t + 1;
                    entries_.push_back(entry);
                }
            }
        // The ID3v1 fields whose encoding is not known, so that the pass can
        // say it left them.
        static const WCHAR* const kV1Names[3] = {TEXT("Title"), TEXT("Author"), TEXT("WM/AlbumTitle")};
        for (DWORD field = 0; field < 3; ++field)
            if (editor_.notices().v1HighFields & (1u << field))
                entries_.push_back({"", kV1Names[field], 0, field, 0, true, true});
    }

    // Why a frame's text cannot be read, as GetValue says it.
    HRESULT UnreadableAnswer(const Entry& entry) const {
        const Tag& tag = entry.laterTag ? editor_.notices().laterTags[entry.laterTag - 1]
                                        : editor_.tag();
        switch (tag.frames[entry.frameIndex].hold) {
        case Hold::Compressed: return WMED_E_LEFT_COMPRESSED;
        case Hold::Encrypted: return WMED_E_LEFT_ENCRYPTED;
        default: return WMED_E_BAD_VALUE; // not well-formed, or flags no version defines
        }
    }

    static std::basic_string<WCHAR> ShownName(const char* frame, int major) {
        std::size_t count = 0;
        const TagName* rows = TagNames(&count);
        for (std::size_t i = 0; i < count; ++i)
            if (std::strcmp(major == 2 ? rows[i].id3v22 : rows[i].id3v23, frame) == 0)
                return rows[i].windowsMedia;
        std::basic_string<WCHAR> name;
        for (const char* c = frame; *c; ++c) name.push_back(static_cast<WCHAR>(*c));
        return name;
    }

    void Units(DWORD index) {
        const Entry& entry = entries_[index];
        if (!entry.laterTag) return editor_.GetValue(entry.value, &units_);
        const Frame& frame = editor_.notices().laterTags[entry.laterTag - 1].frames[entry.value];
        const TextValue& value = frame.values[entry.valueIndex];
        DecodeValue(frame.text.data() + value.begin, value.end - value.begin, frame.encoding,
                    value.bigEndian, &units_);
    }
    bool IsOpen() const override { return editor_.IsOpen(); }

    Id3Editor editor_;
    // The span of the last GetPendingSave.
    std::uint64_t pendingOffset_ = 0;
    std::vector<std::uint8_t> pendingBefore_;
    std::vector<std::uint8_t> pendingWritten_;
    std::vector<Entry> entries_;
    std::vector<WCHAR> units_;
};

} // namespace

HRESULT CreateId3MetadataEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor) {
    if (!editor) return E_POINTER;
    *editor = new (std::nothrow) Id3MetadataEditor(layer);
    return *editor ? S_OK : E_OUTOFMEMORY;
}

} // namespace id3
