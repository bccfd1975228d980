// What is known of the file on disk, and the Stat that makes it whole.
#include "opened_file.h"

#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

HRESULT IdentifyFile(FileLayer& layer, OpenedFile* file, HRESULT failure) {
    if (file->identified) return S_OK;
    FileStat now;
    const IoStatus stated = layer.Stat(file->handle, &now);
    if (stated != IoStatus::Ok) return FailureFrom(failure, stated);
    if (!now.regular) return WMED_E_NOT_REGULAR_FILE;
    if (file->sizeExact ? now.size != file->stat.size : now.size < file->stat.size)
        return WMED_E_CHANGED_ON_DISK;
    layer.Close(file->handle); // read only: nothing to lose
    file->handle = kNoHandle;
    file->stat = now;
    file->identified = file->sizeExact = true;
    return S_OK;
}

void ForgetFile(FileLayer& layer, OpenedFile* file) {
    if (file->handle != kNoHandle) layer.Close(file->handle);
    *file = OpenedFile();
}

} // namespace wmeditor
