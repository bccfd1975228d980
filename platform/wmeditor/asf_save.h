// Writing a changed header into the file, by one of two paths. Both first open
// the file for writing and check that it is still the file that was read: the
// same identity, size and header bytes; if not, they return
// WMED_E_CHANGED_ON_DISK and write nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"

namespace wmeditor {

// The file as the editor last read or wrote it.
struct SavedFile {
    const WCHAR* path;
    FileStat stat;                      // identity, size and permissions
    const std::vector<std::uint8_t>* header; // its Header Object
};

// For a header of the same size: writes the bytes from the first to the last
// that differ, with one write, and nothing else. A failed or short write is
// undone by writing the old bytes back; the result is then WMED_E_WRITE.
// Layer calls: OpenWrite, Stat, ReadAt (until the header is read), WriteAt,
// [WriteAt of the old bytes on failure], Close.
HRESULT SaveInPlace(FileLayer& layer, const SavedFile& file,
                    const std::vector<std::uint8_t>& newHeader,
                    std::vector<std::uint8_t>* readBack);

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
