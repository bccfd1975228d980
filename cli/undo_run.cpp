// The undo of a journalled run, file by file in the journal's order: a file
// still holding exactly the bytes the run wrote (same identity, same size,
// every span) gets the old bytes back in place, after its own journal entry
// is on disk; a file the run wrote anew and that still holds the new file's
// size and replaced run is written anew with the old run put back; a file
// already holding the old bytes counts as undone; any other is left as it is
// and named. Also --runs.
#include "undo_run.h"

#include <cstdio>
#include <memory>

#include "file_outcome.h"
#include "journal_runs.h"
#include "journal_store.h"
#include "output_lines.h"
#include "recorded_path.h"
#include "run_journal.h"
#include "run_output.h"
#include "undo_rewrite.h"

namespace {

// Entries checked and committed at a time: one sync of the undo's journal each.
constexpr std::size_t kUndoBatch = 256;

std::string Shown(const NativeString& path) {
    std::string shown;
    AppendDisplayPath(&shown, path);
    return shown;
}

// What a file holds now against its entry.
enum class Found { Written, Before, Changed };

struct Checked {
    const JournalEntry* entry = nullptr;
    std::unique_ptr<UndoTarget> file;
    std::string problem; // why it is left as it is, if it is
    bool alreadyBefore = false;
    JournalEntry undo;   // the undo's entry: the spans or the run that go back
};

// The same bytes as `expected` at `offset`; false with *error on a failed read.
bool Holds(UndoTarget& file, std::uint64_t offset, const std::vector<std::uint8_t>& expected,
           bool* same, std::string* error) {
    std::vector<std::uint8_t> now(expected.size());
    if (!file.ReadAt(offset, now.data(), now.size(), error)) return false;
    *same = now == expected;
    return true;
}

// The undo's own entry shows the entry's changes the other way round.
void ReverseChanges(const JournalEntry& entry, JournalEntry* undo) {
    for (const ChangeLabel& label : entry.changes)
        undo->changes.push_back({label.name, label.after, label.before});
}

// For a file that the run wrote anew: its identity changed with the rename,
// so what is checked is its size and the replaced run. The undo's entry is a
// rewrite too, of the run the other way round, so that it can be undone alike.
void CheckRewritten(const JournalEntry& entry, const FileIdentity& identity, std::uint64_t size,
                    Checked* checked) {
    const ReplacedRun& run = *entry.replaced;
    const std::uint64_t newSize = run.NewSize(entry.size);
    std::string error;
    bool same = false;
    if (size == newSize) {
        if (!Holds(*checked->file, run.offset, run.written, &same, &error)) {
            checked->problem = "cannot be undone: " + error;
            return;
        }
        if (same) {
            checked->undo.identity = identity;
            checked->undo.size = size;
            checked->undo.rewritten = true;
            checked->undo.replaced = ReplacedRun{run.offset, run.written, run.before};
            ReverseChanges(entry, &checked->undo);
            return;
        }
    }
    if (size == entry.size) {
        if (!Holds(*checked->file, run.offset, run.before, &same, &error)) {
            checked->problem = "cannot be undone: " + error;
            return;
        }
        if (same) {
            checked->alreadyBefore = true;
            return;
        }
    }
    checked->problem = size == newSize || size == entry.size
                           ? "left as it is: changed since the run (its bytes are not those the run wrote)"
                           : "left as it is: changed since the run (its size)";
}

// Opens the file and compares it with the entry, as the save's check does.
void Check(const JournalEntry& entry, bool dryRun, Checked* checked) {
    checked->entry = &entry;
    checked->file = std::make_unique<UndoTarget>();
    if (entry.rewritten && !entry.replaced) {
        checked->problem = "left as it is: the run wrote it anew (its tags needed more room), "
                           "and this journal does not keep the bytes it replaced";
        return;
    }
    FileIdentity identity{};
    std::uint64_t size = 0;
    std::string error;
    // A file written anew is put back by a new file, never written in place.
    const bool readOnly = dryRun || entry.rewritten;
    switch (checked->file->Open(entry.path, readOnly, &identity, &size, &error)) {
    case UndoTarget::Opened::Missing:
        checked->problem = "left as it is: gone since the run";
        return;
    case UndoTarget::Opened::NotRegular:
        checked->problem = "left as it is: not a regular file now";
        return;
    case UndoTarget::Opened::Failed:
        checked->problem = "cannot be undone: " + error;
        return;
    case UndoTarget::Opened::Ok:
        break;
    }
    if (entry.rewritten) {
        CheckRewritten(entry, identity, size, checked);
        // Closed now: the file is replaced by a rename, which Windows refuses
        // over a file held open.
        checked->file->Close();
        return;
    }
    if (!(identity == entry.identity)) {
        checked->problem = "left as it is: another file by that name since the run (moved or replaced)";
        return;
    }
    if (size != entry.size) {
        checked->problem = "left as it is: changed since the run (its size)";
        return;
    }
    checked->undo.identity = identity;
    checked->undo.size = size;
    for (const ChangedSpan& span : entry.spans) {
        std::vector<std::uint8_t> now(span.written.size());
        if (!checked->file->ReadAt(span.offset, now.data(), now.size(), &error)) {
            checked->problem = "cannot be undone: " + error;
            return;
        }
        if (now == span.written) {
            checked->undo.spans.push_back({span.offset, span.written, span.before});
        } else if (now != span.before) {
            checked->problem = "left as it is: changed since the run (its bytes are not those the run wrote)";
            checked->undo.spans.clear();
            return;
        }
    }
    checked->alreadyBefore = checked->undo.spans.empty();
    ReverseChanges(entry, &checked->undo);
}

// Writes the old bytes back, once more checking the bytes right before.
bool PutBack(Checked* checked, std::string* error) {
    const JournalEntry& undo = checked->undo;
    if (undo.replaced) {
        WString editorPath;
        EditorPath(undo.path, &editorPath);
        const HRESULT hr = PutRunBack(wmeditor::DefaultFileLayer(), editorPath.c_str(),
                                      undo.identity, undo.size, *undo.replaced);
        if (hr == WMED_E_CHANGED_ON_DISK) *error = "changed while being undone";
        else if (FAILED(hr)) *error = SaveFailureReason(hr);
        return SUCCEEDED(hr);
    }
    for (const ChangedSpan& span : checked->undo.spans) {
        bool same = false;
        if (!Holds(*checked->file, span.offset, span.before, &same, error)) return false;
        if (!same) {
            *error = "changed while being undone";
            return false;
        }
    }
    for (const ChangedSpan& span : checked->undo.spans)
        if (!checked->file->WriteAt(span.offset, span.written.data(), span.written.size(), error))
            return false;
    return true;
}

struct UndoTally {
    std::size_t undone = 0;
    std::size_t alreadyBefore = 0;
    std::size_t left = 0;
};

// Picks the journal: the one named, or the newest not undone.
bool PickJournal(const Options& options, NativeString* path, std::string* error) {
    if (!options.paths.empty()) {
        *path = options.paths.front().native();
        return true;
    }
    NativeString folder;
    if (!JournalFolder(&folder, error)) return false;
    std::vector<RunRecord> runs;
    if (!ListRuns(folder, &runs)) {
        *error = Shown(folder) + ": cannot be read";
        return false;
    }
    for (const RunRecord& run : runs) {
        if (run.undone) continue;
        if (!run.readable) {
            // Never past a run that cannot be read to an older one.
            *error = Shown(run.path) + ": " + run.problem +
                     "; name the journal to undo with --undo FILE";
            return false;
        }
        if (run.contents.entries.empty()) continue;
        *path = run.path;
        return true;
    }
    *error = "no run to undo in " + Shown(folder);
    return false;
}

} // namespace

int RunUndo(const Options& options) {
    // Journals of earlier versions name files relative to the folder the undo
    // runs in; the undo's own entries record them made absolute against it.
    const RunFolder folder = RunFolder::AtStart();
    NativeString path;
    std::string error;
    if (!PickJournal(options, &path, &error)) {
        std::fprintf(stderr, "%s: --undo: %s\n", kProgramName, error.c_str());
        return 1;
    }
    JournalContents contents;
    if (!ReadJournal(path, &contents, &error)) {
        std::fprintf(stderr, "%s: --undo: %s: %s; nothing was written\n", kProgramName,
                     Shown(path).c_str(), error.c_str());
        return 1;
    }
    if (contents.cutOff && !options.quiet)
        std::fprintf(stderr,
                     "%s: %s: the run stopped while writing its journal; the entry it was "
                     "writing was for saves that had not begun\n",
                     kProgramName, Shown(path).c_str());

    JournalHeader header;
    header.kind = RunKind::Undo;
    header.undoes = path;
    std::unique_ptr<JournalWriter> journal;
    if (!OpenRunJournal(options, header, &journal, &error)) {
        std::fprintf(stderr, "%s: journal: %s\n", kProgramName, error.c_str());
        return 1;
    }

    CatchStopRequests();
    UndoTally tally;
    bool outputFailed = false;
    bool journalFailed = false;
    const auto& entries = contents.entries;
    for (std::size_t first = 0; first < entries.size() && !StopRequest() && !journalFailed &&
                                !outputFailed;
         first += kUndoBatch) {
        const std::size_t count = std::min(kUndoBatch, entries.size() - first);
        std::vector<Checked> batch(count);
        std::vector<JournalEntry> toCommit;
        for (std::size_t i = 0; i < count; ++i) {
            Check(entries[first + i], options.dryRun, &batch[i]);
            if (batch[i].problem.empty() && !batch[i].alreadyBefore) {
                folder.Absolute(entries[first + i].path, &batch[i].undo.path);
                toCommit.push_back(batch[i].undo);
            }
        }
        // The undo's entries are on disk before any of its writes.
        if (journal && !journal->Commit(toCommit, &error)) journalFailed = true;
        for (Checked& checked : batch) {
            const std::string shown = Shown(checked.entry->path);
            if (checked.problem.empty() && !checked.alreadyBefore && !options.dryRun) {
                std::string cause;
                if (journalFailed)
                    checked.problem = "not undone: the journal could not be written";
                else if (!PutBack(&checked, &cause))
                    checked.problem = "cannot be undone: " + cause;
            }
            checked.file->Close();
            if (!checked.problem.empty()) {
                ++tally.left;
                std::fflush(stdout);
                std::fprintf(stderr, "%s\n", ProblemLine(shown, checked.problem.c_str()).c_str());
            } else if (checked.alreadyBefore) {
                ++tally.alreadyBefore;
            } else {
                ++tally.undone;
                if (!options.quiet && !outputFailed) {
                    std::string line = shown;
                    AppendLabels(line, checked.entry->changes, true);
                    line += '\n';
                    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
                        outputFailed = true;
                }
            }
        }
    }
    if (std::fflush(stdout) != 0) outputFailed = true;

    const int signal = StopRequest();
    const bool complete = tally.undone + tally.alreadyBefore == entries.size();
    bool journalEnded = CloseRunJournal(journal.get());
    if (journalFailed) {
        std::fprintf(stderr, "%s: journal: %s: %s\n", kProgramName,
                     Shown(journal->Path()).c_str(), error.c_str());
        journalEnded = false;
    }
    // Marked only once its undo is whole and its journal has ended.
    if (complete && !options.dryRun && journalEnded && !signal) {
        if (!MarkUndone(path, journal ? journal->Path() : NativeString(), &error)) {
            std::fprintf(stderr, "%s: %s: cannot be marked undone: %s\n", kProgramName,
                         Shown(path).c_str(), error.c_str());
            journalEnded = false;
        }
    }
    std::fprintf(stderr, "%s: %sundo of %s: %zu %s, %s %zu, already as before %zu, left %zu\n",
                 kProgramName, signal || outputFailed ? "interrupted; " : "", Shown(path).c_str(),
                 entries.size(), entries.size() == 1 ? "file" : "files",
                 options.dryRun ? "would undo" : "undone", tally.undone, tally.alreadyBefore,
                 tally.left);
    if (outputFailed) std::fprintf(stderr, "%s: standard output: write failed\n", kProgramName);
    if (signal) return 128 + signal;
    return tally.left || !journalEnded || outputFailed ? 1 : 0;
}

int ListRunsCommand() {
    NativeString folder;
    std::string error;
    if (!JournalFolder(&folder, &error)) {
        std::fprintf(stderr, "%s: --runs: %s\n", kProgramName, error.c_str());
        return 1;
    }
    std::vector<RunRecord> runs;
    if (!ListRuns(folder, &runs)) {
        std::fprintf(stderr, "%s: --runs: %s: cannot be read\n", kProgramName, Shown(folder).c_str());
        return 1;
    }
    std::string out;
    for (const RunRecord& run : runs) {
        if (!run.readable) {
            out += "?\t?\t?\tcannot be read: " + run.problem + "\t" + Shown(run.path) + "\n";
            continue;
        }
        const JournalContents& journal = run.contents;
        const std::size_t files = journal.entries.size();
        out += FormatTime(journal.header.started) + "\t";
        if (journal.header.kind == RunKind::Undo) {
            out += "undo of ";
            AppendDisplayPath(&out, std::filesystem::path(journal.header.undoes).filename().native());
        } else {
            out += "fold";
        }
        out += '\t';
        out += std::to_string(files);
        out += files == 1 ? " file\t" : " files\t";
        out += run.undone ? "undone" : "not undone";
        if (!journal.finished) out += " (the run stopped before its end)";
        out += '\t';
        AppendDisplayPath(&out, run.path);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: write failed\n", kProgramName);
        return 1;
    }
    return 0;
}
