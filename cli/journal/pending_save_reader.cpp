// Reading IWMPendingSave into a journal entry.
#include "pending_save_reader.h"

#include "pending_save.h"

HRESULT ReadPendingSave(IWMMetadataEditor* editor, JournalEntry* entry) {
    entry->spans.clear();
    IWMPendingSave* pending = nullptr;
    if (FAILED(editor->QueryInterface(IID_IWMPendingSave, reinterpret_cast<void**>(&pending))))
        return WMED_E_UNSUPPORTED;
    WMED_FILE_IDENTITY identity{};
    DWORD count = 0;
    HRESULT hr = pending->GetPendingSave(&identity, &count);
    if (SUCCEEDED(hr)) {
        entry->identity = {identity.device, identity.file};
        entry->size = identity.size;
        entry->spans.resize(count);
        for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
            WMED_PENDING_SPAN span{};
            hr = pending->GetPendingSpan(i, &span);
            if (FAILED(hr)) break;
            ChangedSpan& out = entry->spans[i];
            out.offset = span.offset;
            out.before.assign(span.before, span.before + span.length);
            out.written.assign(span.written, span.written + span.length);
        }
    }
    pending->Release();
    if (FAILED(hr)) entry->spans.clear();
    return hr;
}
