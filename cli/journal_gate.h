// The journal's gate before each save of a run (see save_gate.h). A worker
// folds its range twice over: first every file with its save held back and
// its journal entry taken, then, once the range's entries are on disk in one
// commit, the held files again, saved. A file that changed in between gets
// an entry of its own before its save. Entries record each file by its
// absolute path (see recorded_path.h).
#pragma once

#include <string>
#include <vector>

#include "fold_file.h"
#include "journal_writer.h"
#include "recorded_path.h"
#include "save_gate.h"

class JournalGate final : public SaveGate {
public:
    // The run names its files relative to `folder`, or by absolute paths.
    JournalGate(JournalWriter& journal, const FoldSettings& settings, const WorkerBuffers& buffers,
                const RunFolder& folder)
        : journal_(journal), settings_(settings), buffers_(buffers), folder_(folder) {}

    // The first time over: the next BeforeSave takes the entry of `path`
    // (which must outlive it) and holds the save back.
    void Hold(NativeView path);
    // The second time: the save goes on when it writes what `committed`
    // records, or once an entry of what it does write is on disk.
    void Release(const JournalEntry& committed);

    HRESULT BeforeSave(IWMMetadataEditor* editor) override;

    // The entry of the held save, if the last file's save was held.
    bool Held() const { return held_; }
    JournalEntry& HeldEntry() { return entry_; }

private:
    JournalWriter& journal_;
    const FoldSettings& settings_;
    const WorkerBuffers& buffers_;
    const RunFolder& folder_;
    NativeView path_; // of the file held; empty once released
    const JournalEntry* committed_ = nullptr;
    bool holding_ = false;
    bool held_ = false;
    JournalEntry entry_;
};
