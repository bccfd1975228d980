// Writing a save into an MP4 file, by one of two paths. Both first open the
// file for writing and check that it is still the file that was read: the
// same identity and size, and the same bytes in every piece the editor read
// and relies on; if not, they return WMED_E_CHANGED_ON_DISK and write nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"

namespace mp4 {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the file as read.
struct Piece {
    std::uint64_t offset;
    const Bytes* bytes;
};

struct HeldFile {
    const WCHAR* path;
    wmeditor::FileStat stat;   // identity, size and permissions
    std::vector<Piece> pieces; // what must still be as read
};

// Writes `written` at `offset`, with one write, where the file held `before`
// (which lies inside a piece). A failed or short write is undone by writing
// `before` back; the result is then WMED_E_WRITE.
// Layer calls: OpenWrite, Stat, ReadAt (until each piece is read), WriteAt,
// [WriteAt of the old bytes on failure], Close.
HRESULT SaveSpan(wmeditor::FileLayer& layer, const HeldFile& file, std::uint64_t offset,
                 const Bytes& before, const Bytes& written, Bytes* readBack);

// Writes a new file beside the file's final target: the bytes before moov,
// `moov`, the bytes after the old moov [oldStart, oldEnd); gives it the old
// permissions, syncs it, checks the old file once more and renames the new one
// over it. On any failure the new file is removed and the old one is left as
// it was. On success `newStat` is the new file's state.
// Layer calls: OpenWrite, Stat, ReadAt..., ResolveFinalPath, CreateTempBeside,
// CopyPermissions, CopyRange... (where the system cannot copy: ReadAt and
// WriteAt in turn), WriteAt, CopyRange..., Sync, Stat, ReadAt..., StatPath,
// Stat (of the new file), Close (new), Close (old), RenameOver,
// SyncDirectoryOf; on failure Close and Remove of the new file, Close of the
// old one.
HRESULT SaveRewrite(wmeditor::FileLayer& layer, const HeldFile& file, std::uint64_t oldStart,
                    std::uint64_t oldEnd, const Bytes& moov, Bytes* readBack,
                    wmeditor::FileStat* newStat);

} // namespace mp4
