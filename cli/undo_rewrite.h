// The undo of a save that wrote a file anew: the file is written anew once
// more, with the run of bytes the save replaced put back, through the
// editor's own rewrite (a new file beside it, renamed over it).
#pragma once

#include <windows.h>

#include <cstdint>

#include "file_layer.h"
#include "journal_entry.h"

// Replaces, in the file at `path`, the run `back.before` at `back.offset` by
// `back.written`. The file must still be the one the undo checked: a regular
// file of identity `seen` and size `size`, holding `back.before` at
// `back.offset`, when it is opened and again right before the rename;
// WMED_E_CHANGED_ON_DISK if not. On any failure the file is left as it was
// and no new file stays beside it; the failure's cause as the save's.
HRESULT PutRunBack(wmeditor::FileLayer& layer, const WCHAR* path, const FileIdentity& seen,
                   std::uint64_t size, const ReplacedRun& back);
