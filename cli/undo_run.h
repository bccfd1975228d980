// tarnwick-fold --undo and --runs: putting back the bytes that a journalled
// run wrote, and the list of the runs kept.
#pragma once

#include "options.h"

// The undo of the run named by options.paths (its journal), or of the latest
// run not undone; returns the exit status.
int RunUndo(const Options& options);

// --runs: one line per journal, newest first; returns the exit status.
int ListRunsCommand();
