// An editor's account of its next save (IWMPendingSave) as a journal entry:
// the file's identity and size, and the spans it writes in place or the run
// of bytes it replaces when it writes the file anew. The one place that knows
// that interface.
#pragma once

#include "journal_entry.h"
#include "metadata_editor.h"

// Fills entry->identity, size and spans, or for a save that writes the file
// anew, identity, size, `rewritten` and `replaced` (the path and changes are
// left as they are). S_OK with no span and no run when the save writes
// nothing; the editor's failure otherwise (WMED_E_UNSUPPORTED for a save that
// it cannot describe either way).
HRESULT ReadPendingSave(IWMMetadataEditor* editor, JournalEntry* entry);
