// The save of a header that changed its size: a new file beside the old one,
// renamed over it.
#pragma once

#include "saved_file.h"

namespace wmeditor {

// For a header of another size: writes a new file beside the file's final
// target (the new header, then every byte after the old header), gives it the
// old permissions, syncs it, checks the old file once more and renames the new
// one over it. On any failure the new file is removed and the old one is left
// as it was. On success `newStat` is the new file's state.
// Layer calls: OpenWrite, Stat, ReadAt..., ResolveFinalPath, CreateTempBeside,
// CopyPermissions, WriteAt, CopyRange... (where the system cannot copy: then
// ReadAt and WriteAt in turn), Sync, Stat, ReadAt..., StatPath,
// Stat (of the new file), Close (new), Close (old), RenameOver,
// SyncDirectoryOf; on failure Close and Remove of the new file, Close of the
// old one.
HRESULT SaveByRewrite(FileLayer& layer, const SavedFile& file,
                      const std::vector<std::uint8_t>& newHeader,
                      std::vector<std::uint8_t>* readBack, FileStat* newStat);

} // namespace wmeditor
