// The ASF editor's account of its next save (IWMPendingSave) as a journal
// entry: the file's identity and size, and the spans. The one place that
// knows that interface; another format's editor needs a reader of its own.
#pragma once

#include "journal_entry.h"
#include "metadata_editor.h"

// Fills entry->identity, size and spans (the path and changes are left as
// they are). S_OK with no span when the save writes nothing; the editor's
// failure otherwise (WMED_E_UNSUPPORTED for a save that is not in place).
HRESULT ReadPendingSave(IWMMetadataEditor* editor, JournalEntry* entry);
