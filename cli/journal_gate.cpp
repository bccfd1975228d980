// The journal's gate before each save of a run.
#include "journal_gate.h"

#include "pending_save_reader.h"

void JournalGate::Hold(NativeView path) {
    holding_ = true;
    held_ = false;
    committed_ = nullptr;
    path_ = path;
}

void JournalGate::Release(const JournalEntry& committed) {
    holding_ = false;
    held_ = false;
    committed_ = &committed;
    path_ = {};
    entry_.path = committed.path;
}

HRESULT JournalGate::BeforeSave(IWMMetadataEditor* editor) {
    const HRESULT read = ReadPendingSave(editor, &entry_);
    if (read == WMED_E_UNSUPPORTED) {
        // A save that writes the file anew, which its editor cannot describe:
        // recorded by name only.
        entry_.rewritten = true;
        entry_.identity = {};
        entry_.size = 0;
    } else if (FAILED(read)) {
        return read;
    } else if (entry_.spans.empty() && !entry_.rewritten) {
        return S_OK; // the save writes nothing
    }
    LastChangeLabels(settings_, buffers_, &entry_.changes);
    // Made absolute only here, for a file that changes.
    if (!path_.empty()) folder_.Absolute(path_, &entry_.path);
    if (holding_) {
        held_ = true;
        return kSaveHeld;
    }
    if (committed_ && entry_.SameSave(*committed_)) return S_OK;
    // The file changed since its entry was taken: this save gets its own.
    std::string error;
    return journal_.Commit({entry_}, &error) ? S_OK : kJournalFailed;
}
