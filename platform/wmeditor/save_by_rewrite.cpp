// Saving a header of another size: the new header and the rest of the old file
// into a new file beside it, synced, checked against the old one once more and
// renamed over it.
#include "save_by_rewrite.h"

#include <memory>

#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The most that one CopyRange call is asked for.
constexpr std::uint64_t kCopyChunkBytes = 64u * 1024 * 1024;
// The buffer of a copy that the system cannot make itself.
constexpr std::size_t kCopyBufferBytes = 1u << 20;

IoStatus CopyThroughBuffer(FileLayer& layer, FileHandle from, std::uint64_t fromOffset,
                           FileHandle to, std::uint64_t toOffset, std::uint64_t size) {
    const std::size_t bufferBytes =
        size > kCopyBufferBytes ? kCopyBufferBytes : static_cast<std::size_t>(size);
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferBytes]);
    for (std::uint64_t copied = 0; copied < size;) {
        const std::uint64_t left = size - copied;
        const std::size_t want = left > bufferBytes ? bufferBytes : static_cast<std::size_t>(left);
        std::size_t got = 0;
        IoStatus status = layer.ReadAt(from, fromOffset + copied, buffer.get(), want, &got);
        if (status != IoStatus::Ok) return status;
        if (got == 0) return IoStatus::IoError; // the file ended before its size
        status = WriteWhole(layer, to, toOffset + copied, buffer.get(), got);
        if (status != IoStatus::Ok) return status;
        copied += got;
    }
    return IoStatus::Ok;
}

IoStatus CopyWhole(FileLayer& layer, FileHandle from, std::uint64_t fromOffset, FileHandle to,
               std::uint64_t toOffset, std::uint64_t size) {
    std::uint64_t copied = 0;
    while (copied < size) {
        const std::uint64_t left = size - copied;
        std::uint64_t done = 0;
        const IoStatus status =
            layer.CopyRange(from, fromOffset + copied, to, toOffset + copied,
                            left < kCopyChunkBytes ? left : kCopyChunkBytes, &done);
        if (status == IoStatus::Unsupported)
            return CopyThroughBuffer(layer, from, fromOffset + copied, to, toOffset + copied, left);
        if (status != IoStatus::Ok) return status;
        if (done == 0) return IoStatus::IoError; // the file ended before its size
        copied += done;
    }
    return IoStatus::Ok;
}

} // namespace

HRESULT SaveByRewrite(FileLayer& layer, const SavedFile& file,
                      const std::vector<std::uint8_t>& newHeader,
                      std::vector<std::uint8_t>* readBack, FileStat* newStat) {
    const std::vector<std::uint8_t>& old = *file.header;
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
    if (status == IoStatus::Ok) status = WriteWhole(layer, temp, 0, newHeader.data(), newHeader.size());
    if (status == IoStatus::Ok)
        status = CopyWhole(layer, original, old.size(), temp, newHeader.size(),
                           file.stat.size - old.size());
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

} // namespace wmeditor
