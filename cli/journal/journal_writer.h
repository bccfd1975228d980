// The journal of a run as it is written: created with its header before the
// first save, then a block per commit. A commit returns once its block is on
// disk; commits of several workers that meet are made durable by one sync
// (group commit), so the workers wait for the disk together, not in turn.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "journal_format.h"
#include "journal_store.h"

class JournalWriter {
public:
    // Creates the journal at `path` (which must not exist) with its header,
    // on disk. False, with the cause, if it cannot be written.
    bool Create(const NativeString& path, const JournalHeader& header, std::string* error);

    // Appends the entries as one block and returns once it is on disk. False,
    // with the cause, if it could not be written; every commit after a
    // failure fails too.
    bool Commit(const std::vector<JournalEntry>& entries, std::string* error);

    // Ends the journal: the end block, on disk; a journal with no entry is
    // removed instead. False, with the cause, if the end could not be written.
    bool Finish(std::string* error);

    const NativeString& Path() const { return path_; }

private:
    JournalFile file_;
    NativeString path_;
    std::mutex mutex_;
    std::condition_variable durable_;
    // Under the lock.
    std::string pending_;          // blocks not yet written
    std::uint64_t committed_ = 0;  // commits appended to pending_ or written
    std::uint64_t onDisk_ = 0;     // commits on disk
    bool syncing_ = false;         // a thread is writing and syncing a batch
    bool failed_ = false;
    std::string failure_;
    std::uint64_t entries_ = 0;
};
