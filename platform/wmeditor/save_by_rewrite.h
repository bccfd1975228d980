// The save of a run of bytes that changes its length: a new file beside the
// old one, renamed over it.
#pragma once

#include "saved_file.h"

namespace wmeditor {

// Writes a new file beside the file's final target: the old file's bytes
// before `offset`, then the `size` bytes at `data`, then the old file's bytes
// from `offset + oldLength` to its end. Gives it the old permissions, syncs
// it, checks the old file once more (see CheckUnchanged) and renames the new
// one over it, then syncs the folder. On any failure the new file is removed
// and the old one is left as it was. On success `newStat` is the new file's
// state. The run must lie inside the old file (E_INVALIDARG otherwise).
// Layer calls: OpenWrite, Stat, ReadAt..., ResolveFinalPath, CreateTempBeside,
// CopyPermissions, CopyRange... (the bytes before `offset`, if any), WriteAt (if
// `size` is not 0),
// CopyRange... (the bytes after the run; where the system cannot copy: ReadAt
// and WriteAt in turn), Sync, Stat, ReadAt..., StatPath, Stat (of the new
// file), Close (new), Close (old), RenameOver, SyncDirectoryOf; on failure
// Close and Remove of the new file, Close of the old one.
HRESULT SaveByReplacing(FileLayer& layer, const SavedFile& file, std::uint64_t offset,
                        std::uint64_t oldLength, const std::uint8_t* data, std::size_t size,
                        std::vector<std::uint8_t>* readBack, FileStat* newStat);

// For a header of another size: SaveByReplacing of the old header (`header`,
// at the start of the file) by `newHeader`.
HRESULT SaveByRewrite(FileLayer& layer, const SavedFile& file,
                      const std::vector<std::uint8_t>& newHeader,
                      std::vector<std::uint8_t>* readBack, FileStat* newStat);

} // namespace wmeditor
