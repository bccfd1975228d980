// The check before any write of a save, and the whole write.
#include "saved_file.h"

#include <cstring>

#include "asf_read.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

HRESULT CheckUnchanged(FileLayer& layer, FileHandle handle, const SavedFile& file,
                       std::vector<std::uint8_t>* readBack) {
    FileStat now;
    const IoStatus stated = layer.Stat(handle, &now);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, stated);
    if (!now.regular || !SameIdentity(now, file.stat) || now.size != file.stat.size)
        return WMED_E_CHANGED_ON_DISK;
    const std::vector<std::uint8_t>& header = *file.header;
    std::uint8_t* const again = PageAligned(readBack, header.size());
    std::size_t done = 0;
    const IoStatus read = ReadFully(layer, handle, 0, again, header.size(), &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, read);
    if (done != header.size() || std::memcmp(again, header.data(), done) != 0)
        return WMED_E_CHANGED_ON_DISK;
    return S_OK;
}

HRESULT OpenUnchanged(FileLayer& layer, const SavedFile& file, std::vector<std::uint8_t>* readBack,
                      FileHandle* handle) {
    const IoStatus opened = layer.OpenWrite(file.path, handle);
    if (opened == IoStatus::NotFound) return WMED_E_CHANGED_ON_DISK;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, opened);
    const HRESULT hr = CheckUnchanged(layer, *handle, file, readBack);
    if (FAILED(hr)) {
        layer.Close(*handle);
        *handle = kNoHandle;
    }
    return hr;
}

// A regular file takes every byte unless the disk is full.
IoStatus WriteWhole(FileLayer& layer, FileHandle handle, std::uint64_t offset,
                    const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    const IoStatus status = layer.WriteAt(handle, offset, data, size, &done);
    if (status != IoStatus::Ok) return status;
    return done == size ? IoStatus::Ok : IoStatus::NoSpace;
}

} // namespace wmeditor
