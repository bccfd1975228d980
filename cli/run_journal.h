// The journal of a run that writes: where it goes (--journal, else a new name
// in the journal folder), created before the first save.
#pragma once

#include <memory>
#include <string>

#include "journal_writer.h"
#include "options.h"

// Creates the run's journal, or none (null, true) for a dry run or
// --no-journal. False, with the cause, if it cannot be written.
bool OpenRunJournal(const Options& options, const JournalHeader& header,
                    std::unique_ptr<JournalWriter>* journal, std::string* error);

// Ends the journal; false, after saying why on standard error, if its end
// could not be written. (--runs lists the journals.)
bool CloseRunJournal(JournalWriter* journal);
