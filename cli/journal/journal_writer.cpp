// The journal's writer: its creation, the group commit, its end.
#include "journal_writer.h"

bool JournalWriter::Create(const NativeString& path, const JournalHeader& header,
                           std::string* error) {
    path_ = path;
    return file_.Create(path, EncodeHeader(header), error);
}

bool JournalWriter::Commit(const std::vector<JournalEntry>& entries, std::string* error) {
    if (entries.empty()) return true;
    std::string block;
    EncodeBlock(entries, &block);
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_) {
        *error = failure_;
        return false;
    }
    pending_ += block;
    entries_ += entries.size();
    const std::uint64_t ticket = ++committed_;
    // One thread at a time writes everything pending and syncs it; the
    // others' blocks ride along, and they wait for that sync.
    while (onDisk_ < ticket && !failed_) {
        if (syncing_) {
            durable_.wait(lock);
            continue;
        }
        syncing_ = true;
        std::string batch;
        batch.swap(pending_);
        const std::uint64_t upTo = committed_;
        lock.unlock();
        std::string cause;
        const bool written = file_.Append(batch, true, &cause);
        lock.lock();
        syncing_ = false;
        if (written) {
            onDisk_ = upTo;
        } else {
            failed_ = true;
            failure_ = cause;
        }
        durable_.notify_all();
    }
    if (onDisk_ >= ticket) return true;
    *error = failure_;
    return false;
}

bool JournalWriter::Finish(std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_ == 0 && !failed_) {
        file_.Close();
        RemoveFile(path_);
        return true;
    }
    // A journal whose writing failed keeps no end: it reads as a run that
    // stopped, which it is.
    if (failed_) {
        *error = failure_;
        file_.Close();
        return false;
    }
    const bool ended = file_.Append(EncodeEnd(entries_), true, error);
    file_.Close();
    return ended;
}
