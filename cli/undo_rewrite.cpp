// Putting back the run of bytes that a save writing the file anew replaced.
#include "undo_rewrite.h"

#include <vector>

#include "io_failure.h"
#include "metadata_editor.h"
#include "save_by_rewrite.h"

HRESULT PutRunBack(wmeditor::FileLayer& layer, const WCHAR* path, const FileIdentity& seen,
                   std::uint64_t size, const ReplacedRun& back) {
    wmeditor::FileStat stat;
    const wmeditor::IoStatus stated = layer.StatPath(path, &stat);
    if (stated == wmeditor::IoStatus::NotFound) return WMED_E_CHANGED_ON_DISK;
    if (stated != wmeditor::IoStatus::Ok) return wmeditor::FailureFrom(WMED_E_WRITE, stated);
    if (!stat.regular || stat.device != seen.device || stat.inode != seen.file || stat.size != size)
        return WMED_E_CHANGED_ON_DISK;
    // The rewrite checks the file against this stat and these bytes when it
    // opens it and once more right before the rename.
    const wmeditor::SavedFile file{path, stat, &back.before, back.offset};
    std::vector<std::uint8_t> readBack;
    wmeditor::FileStat written;
    return wmeditor::SaveByReplacing(layer, file, back.offset, back.before.size(),
                                     back.written.data(), back.written.size(), &readBack,
                                     &written);
}
