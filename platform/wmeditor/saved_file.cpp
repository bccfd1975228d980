// The file as read, the check both saves make before they write, and the
// whole writes and copies they make.
#include "saved_file.h"

#include <cstring>
#include <memory>

#include "asf_read.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The bytes at `offset` are still `held`.
HRESULT CheckRun(FileLayer& layer, FileHandle handle, std::uint64_t offset,
                 const std::vector<std::uint8_t>& held, std::vector<std::uint8_t>* readBack) {
    // The size check on line two below needs the count first, so memcmp looks only at bytes that
    // were read; a run that comes back short means the file changed, not that reading failed.
    std::uint8_t* const again = PageAligned(readBack, held.size());
    std::size_t done = 0;
    const IoStatus read = ReadFully(layer, handle, offset, again, held.size(), &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, read);
    if (done != held.size() || std::memcmp(again, held.data(), done) != 0)
        return WMED_E_CHANGED_ON_DISK;
    return S_OK;
}

} // namespace

// SaveByReplacing calls this a second time, just before its rename, on the handle that
// OpenUnchanged gave it. The handle stays open whatever the result; closing it is the caller's
// task.
HRESULT CheckUnchanged(FileLayer& layer, FileHandle handle, const SavedFile& file,
                       std::vector<std::uint8_t>* readBack) {
    FileStat now;
    const IoStatus stated = layer.Stat(handle, &now);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, stated);
    // These tests need no read, so a replaced or resized file is refused before its bytes are
    // fetched. The size must match exactly, so `file.stat` has to come from a whole Stat, not a
    // lower bound.
    if (!now.regular || !SameIdentity(now, file.stat) || now.size != file.stat.size)
        return WMED_E_CHANGED_ON_DISK;
    HRESULT hr = CheckRun(layer, handle, file.headerAt, *file.header, readBack);
    // The runs take turns with `readBack`, and the first one that differs or cannot be read ends
    // the loop and gives the result.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < file.alsoHeld.size(); ++i)
        hr = CheckRun(layer, handle, file.alsoHeld[i].offset, *file.alsoHeld[i].bytes, readBack);
    return hr;
}

HRESULT OpenUnchanged(FileLayer& layer, const SavedFile& file, std::vector<std::uint8_t>* readBack,
                      FileHandle* handle) {
    const IoStatus opened = layer.OpenWrite(file.path, handle);
    // The editor has already read this file, so a missing one counts as changed, not as a failed
    // write.
    if (opened == IoStatus::NotFound) return WMED_E_CHANGED_ON_DISK;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, opened);
    const HRESULT hr = CheckUnchanged(layer, *handle, file, readBack);
    // On success the open handle passes to the caller, who must close it.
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
    // There is no second try for the rest: a short count under an Ok status becomes NoSpace, which
    // FailureFrom reports as WMED_CAUSE_DISK_FULL.
    return done == size ? IoStatus::Ok : IoStatus::NoSpace;
}

namespace {

// The most that one CopyRange call is asked for.
constexpr std::uint64_t kCopyChunkBytes = 64u * 1024 * 1024;
// The buffer of a copy that the system cannot make itself.
constexpr std::size_t kCopyBufferBytes = 1u << 20;

IoStatus CopyThroughBuffer(FileLayer& layer, FileHandle from, std::uint64_t fromOffset,
                           FileHandle to, std::uint64_t toOffset, std::uint64_t size) {
    // A copy of 300 bytes gets a 300-byte buffer, one of 3 MiB a buffer of 1 MiB.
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
        // A read may give less than `want`; moving on by `got` makes the next round fetch the rest
        // without a gap.
        copied += got;
    }
    return IoStatus::Ok;
}

} // namespace

// A `size` of 0 succeeds without a layer call, as when SaveByReplacing replaces a run at the very
// start of the file.
IoStatus CopyWhole(FileLayer& layer, FileHandle from, std::uint64_t fromOffset, FileHandle to,
                   std::uint64_t toOffset, std::uint64_t size) {
    std::uint64_t copied = 0;
    while (copied < size) {
        const std::uint64_t left = size - copied;
        std::uint64_t done = 0;
        const IoStatus status =
            layer.CopyRange(from, fromOffset + copied, to, toOffset + copied,
                            left < kCopyChunkBytes ? left : kCopyChunkBytes, &done);
        // The refusal may come after some chunks were copied, so the buffer takes over at `copied`
        // for the `left` bytes and does not start again.
        if (status == IoStatus::Unsupported)
            return CopyThroughBuffer(layer, from, fromOffset + copied, to, toOffset + copied, left);
        if (status != IoStatus::Ok) return status;
        if (done == 0) return IoStatus::IoError; // the file ended before its size
        copied += done;
    }
    return IoStatus::Ok;
}

} // namespace wmeditor
