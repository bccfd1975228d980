// Opening and closing the journal of a run.
#include "run_journal.h"

#include <cstdio>

#include "journal_runs.h"
#include "output_lines.h"

// Settles whether a run keeps a journal and where it lies, creates it, and later writes its end.
// The caller's pointer is set only after Create succeeds, so null with a true result means that no
// journal is wanted, and closing takes null as success.
bool OpenRunJournal(const Options& options, const JournalHeader& header,
                    std::unique_ptr<JournalWriter>* journal, std::string* error) {
    journal->reset();
    if (options.dryRun || options.noJournal) return true;
    NativeString path;
    JournalHeader stamped = header;
    if (!options.journal.empty()) {
        path = options.journal.native();
        // NewJournalPath sets the start time along with a new name; a journal named by the user
        // gets its time here.
        stamped.started = NowSeconds();
    } else {
        NativeString folder;
        if (!JournalFolder(&folder, error) || !MakePrivateFolder(folder, error)) return false;
        path = NewJournalPath(folder, &stamped.started);
    }
    auto writer = std::make_unique<JournalWriter>();
    if (!writer->Create(path, stamped, error)) return false;
    *journal = std::move(writer);
    return true;
}

bool CloseRunJournal(JournalWriter* journal) {
    if (!journal) return true;
    std::string error;
    const std::string shown = DisplayPath(std::filesystem::path(journal->Path()));
    if (!journal->Finish(&error)) {
        std::fprintf(stderr, "%s: journal: %s: %s\n", kProgramName, shown.c_str(), error.c_str());
        return false;
    }
    return true;
}
