// Reading IWMPendingSave into a journal entry.
#include "pending_save_reader.h"

#include <cstdint>
#include <utility>

#include "pending_save.h"

namespace {

// Fills the entry from the spans of an in-place save. Each span carries one length for both its
// old and its new bytes, so such a save never changes the file's size. A failure midway leaves the
// spans partly filled; ReadPendingSave clears them.
HRESULT ReadSpans(IWMPendingSave* pending, JournalEntry* entry) {
    WMED_FILE_IDENTITY identity{};
    DWORD count = 0;
    HRESULT hr = pending->GetPendingSave(&identity, &count);
    if (FAILED(hr)) return hr;
    entry->identity = {identity.device, identity.file};
    entry->size = identity.size;
    entry->spans.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        WMED_PENDING_SPAN span{};
        hr = pending->GetPendingSpan(i, &span);
        if (FAILED(hr)) return hr;
        ChangedSpan& out = entry->spans[i];
        out.offset = span.offset;
        // Both sides are copied, so the entry keeps its bytes after the interface is released.
        out.before.assign(span.before, span.before + span.length);
        out.written.assign(span.written, span.written + span.length);
    }
    return S_OK;
}

// Checks the run before touching the entry, so a failure leaves it as it was. The bounds test
// subtracts rather than adds, which cannot overflow: with size 100 and offset 90, a beforeLength
// of 10 passes and 11 fails.
HRESULT ReadRewrite(IWMPendingSave* pending, JournalEntry* entry) {
    WMED_FILE_IDENTITY identity{};
    WMED_PENDING_REWRITE rewrite{};
    const HRESULT hr = pending->GetPendingRewrite(&identity, &rewrite);
    if (FAILED(hr)) return hr;
    // A run that does not lie inside the file is no account of a save.
    if (rewrite.offset > identity.size || rewrite.beforeLength > identity.size - rewrite.offset)
        return E_FAIL;
    // A run too large for a journal is recorded as a rewrite by name only.
    if (rewrite.beforeLength > SIZE_MAX || rewrite.writtenLength > SIZE_MAX)
        return WMED_E_UNSUPPORTED;
    ReplacedRun run;
    if (!ReplacedRun::TrimmedOf(rewrite.offset, rewrite.before, rewrite.beforeLength,
                                rewrite.written, rewrite.writtenLength, &run))
        return WMED_E_UNSUPPORTED;
    entry->identity = {identity.device, identity.file};
    entry->size = identity.size;
    entry->rewritten = true;
    entry->replaced = std::move(run);
    return S_OK;
}

} // namespace

HRESULT ReadPendingSave(IWMMetadataEditor* editor, JournalEntry* entry) {
    // JournalGate passes the same entry for one save after another, so what the last file left
    // must go first.
    entry->spans.clear();
    entry->rewritten = false;
    entry->replaced.reset();
    IWMPendingSave* pending = nullptr;
    if (FAILED(editor->QueryInterface(IID_IWMPendingSave, reinterpret_cast<void**>(&pending))))
        return WMED_E_UNSUPPORTED;
    HRESULT hr = ReadSpans(pending, entry);
    // Only this result leads to the second reading; another failure goes to the caller as it is.
    if (hr == WMED_E_UNSUPPORTED) {
        entry->spans.clear();
        hr = ReadRewrite(pending, entry);
    }
    pending->Release();
    // Identity and size are not reset here, so after a failure they mean nothing.
    if (FAILED(hr)) {
        entry->spans.clear();
        entry->rewritten = false;
        entry->replaced.reset();
    }
    return hr;
}
