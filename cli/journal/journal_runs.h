// The runs kept in the journal folder: a new journal's name, the marker that
// says a run was undone, and the list that --runs and --undo read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal_format.h"

// A journal's largest size that is read back (a run of millions of files).
inline constexpr std::size_t kMostJournalBytes = std::size_t(1) << 31;

// The path of a new journal in `folder`, named for the time (UTC, to the
// nanosecond) and the process, so that names sort as the runs started.
// *started is the time in seconds.
NativeString NewJournalPath(const NativeString& folder, std::uint64_t* started);

// The marker beside a journal that says its run was undone. It is written
// whole or not at all (a file beside it, renamed), after the undo's own
// journal has ended, so a crash leaves the run either undone and marked, or
// to be undone again (an undo finds the files already as they were).
NativeString UndoneMarker(const NativeString& journal);
bool IsUndone(const NativeString& journal);
bool MarkUndone(const NativeString& journal, const NativeString& undoJournal, std::string* error);

struct RunRecord {
    NativeString path;
    bool readable = false;
    std::string problem; // why it cannot be read, if not readable
    JournalContents contents;
    bool undone = false;
};

// The journals in `folder`, newest first. False if the folder cannot be read.
bool ListRuns(const NativeString& folder, std::vector<RunRecord>* runs);

// Reads one journal: false, with the reason, for one that is not ours or damaged.
bool ReadJournal(const NativeString& path, JournalContents* contents, std::string* reason);

// The time now, in seconds since 1970-01-01 UTC.
std::uint64_t NowSeconds();

// "2026-12-26 03:52:01 UTC".
std::string FormatTime(std::uint64_t seconds);

// The number of this process, for names.
std::uint64_t ProcessNumber();
