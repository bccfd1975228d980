// Saving a run of bytes of another length (an ASF header, say): the old
// file's bytes around it and the new run into a new file beside it, synced,
// checked against the old one once more and renamed over it.
#include "save_by_rewrite.h"

#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

HRESULT SaveByReplacing(FileLayer& layer, const SavedFile& file, std::uint64_t offset,
                        std::uint64_t oldLength, const std::uint8_t* data, std::size_t size,
                        std::vector<std::uint8_t>* readBack, FileStat* newStat) {
    if (offset > file.stat.size || oldLength > file.stat.size - offset) return E_INVALIDARG;
    FileHandle original = kNoHandle;
    HRESULT hr = OpenUnchanged(layer, file, readBack, &original);
    if (FAILED(hr)) return hr;

    PathString target;
    IoStatus status = layer.ResolveFinalPath(file.path, &target);
    if (status != IoStatus::Ok) {
        layer.Close(original);
        return FailureFrom(WMED_E_WRITE, status);
    }
    FileHandle temp = kNoHandle;
    PathString tempPath;
    status = layer.CreateTempBeside(target.c_str(), &temp, &tempPath);
    if (status != IoStatus::Ok) {
        layer.Close(original);
        return FailureFrom(WMED_E_WRITE, status);
    }

    status = layer.CopyPermissions(temp, file.stat);
    if (status == IoStatus::Ok) status = CopyWhole(layer, original, 0, temp, 0, offset);
    if (status == IoStatus::Ok && size > 0) status = WriteWhole(layer, temp, offset, data, size);
    const std::uint64_t after = offset + oldLength;
    if (status == IoStatus::Ok)
        status = CopyWhole(layer, original, after, temp, offset + size, file.stat.size - after);
    if (status == IoStatus::Ok) status = layer.Sync(temp);
    bool written = status == IoStatus::Ok;
    hr = written ? S_OK : FailureFrom(WMED_E_WRITE, status);
    if (written) {
        // The old file must still be the one read, and still be what the
        // target names, right before it is replaced.
        hr = CheckUnchanged(layer, original, file, readBack);
        FileStat named;
        if (SUCCEEDED(hr)) {
            const IoStatus stated = layer.StatPath(target.c_str(), &named);
            if (stated != IoStatus::Ok)
                hr = FailureFrom(WMED_E_WRITE, stated);
            else if (!SameIdentity(named, file.stat))
                hr = WMED_E_CHANGED_ON_DISK;
        }
        if (SUCCEEDED(hr)) {
            const IoStatus stated = layer.Stat(temp, newStat);
            if (stated != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, stated);
        }
        written = SUCCEEDED(hr);
    }
    const IoStatus closed = layer.Close(temp);
    layer.Close(original);
    if (written && closed != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, closed);
    if (SUCCEEDED(hr)) {
        const IoStatus renamed = layer.RenameOver(tempPath.c_str(), target.c_str());
        if (renamed != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, renamed);
    }
    if (FAILED(hr)) {
        layer.Remove(tempPath.c_str());
        return hr;
    }
    // The rename is the commit point: the new file stands whatever follows.
    layer.SyncDirectoryOf(target.c_str());
    return S_OK;
}

HRESULT SaveByRewrite(FileLayer& layer, const SavedFile& file,
                      const std::vector<std::uint8_t>& newHeader,
                      std::vector<std::uint8_t>* readBack, FileStat* newStat) {
    return SaveByReplacing(layer, file, 0, file.header->size(), newHeader.data(), newHeader.size(),
                           readBack, newStat);
}

} // namespace wmeditor
