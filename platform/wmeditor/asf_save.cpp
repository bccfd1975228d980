/*
 * Puts a changed header into its file through the file layer, in one of two ways. If the length is
 * unchanged, only the span that differs is written over the old bytes; otherwise a temporary file
 * gets the new header and the rest of the old file, and is renamed over the target. Before
 * writing, both ways open the file and compare its identity, size and header bytes with the
 * SavedFile, and refuse with WMED_E_CHANGED_ON_DISK if they differ. `readBack` is scratch memory
 * for that comparison.
 */
#include "asf_save.h"

#include <cstring>
#include <memory>

#include "asf_read.h"
#include "io_failure.h"
#include "metadata_editor.h"

namespace wmeditor {

namespace {

// The most that one CopyRange call is asked for.
constexpr std::uint64_t kCopyChunkBytes = 64u * 1024 * 1024;
// The buffer of a copy that the system cannot make itself.
constexpr std::size_t kCopyBufferBytes = 1u << 20;

// The open file is still the one the editor read: same identity, same size,
// same header bytes.
HRESULT CheckUnchanged(FileLayer& layer, FileHandle handle, const SavedFile& file,
                       std::vector<std::uint8_t>* readBack) {
    FileStat now;
    const IoStatus stated = layer.Stat(handle, &now);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, stated);
    // Identity and size are compared first, so a replaced or resized file is refused without
    // reading its header.
    if (!now.regular || !SameIdentity(now, file.stat) || now.size != file.stat.size)
        return WMED_E_CHANGED_ON_DISK;
    const std::vector<std::uint8_t>& header = *file.header;
    std::uint8_t* const again = PageAligned(readBack, header.size());
    std::size_t done = 0;
    const IoStatus read = ReadFully(layer, handle, 0, again, header.size(), &done);
    if (read != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, read);
    // A short read means the file shrank after the Stat. Testing `done` first also keeps memcmp to
    // bytes that were really read.
    if (done != header.size() || std::memcmp(again, header.data(), done) != 0)
        return WMED_E_CHANGED_ON_DISK;
    return S_OK;
}

// On success the open handle is the caller's to close; if the check fails, it is closed here and
// set to kNoHandle.
HRESULT OpenUnchanged(FileLayer& layer, const SavedFile& file, std::vector<std::uint8_t>* readBack,
                      FileHandle* handle) {
    const IoStatus opened = layer.OpenWrite(file.path, handle);
    // The editor has read this file before, so its absence now counts as a change on disk, not as
    // a write error.
    if (opened == IoStatus::NotFound) return WMED_E_CHANGED_ON_DISK;
    if (opened != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, opened);
    const HRESULT hr = CheckUnchanged(layer, *handle, file, readBack);
    if (FAILED(hr)) {
        layer.Close(*handle);
        *handle = kNoHandle;
    }
    return hr;
}

// Headers with large padding are mostly equal: compare in blocks first.
constexpr std::size_t kCompareBlock = 64;

// The offset of the first byte where `a` and `b` differ, or `size`.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // For a first difference at 200, three blocks match, the block at 192 does not, and the byte
    // loop goes from 192 to 200.
    std::size_t at = 0;
    while (size - at >= kCompareBlock && std::memcmp(a + at, b + at, kCompareBlock) == 0)
        at += kCompareBlock;
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

// The offset just past the last byte where `a` and `b` differ; they differ somewhere.
std::size_t EndOfDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // With 1000 bytes and the last difference at 800, whole blocks take `end` to 808 and the byte
    // loop to 801. That loop has no lower bound: equal inputs would run it off the front, so the
    // caller must rule them out first.
    std::size_t end = size;
    while (end >= kCompareBlock &&
           std::memcmp(a + end - kCompareBlock, b + end - kCompareBlock, kCompareBlock) == 0)
        end -= kCompareBlock;
    while (a[end - 1] == b[end - 1]) --end;
    return end;
}

// A short write is a full disk: a regular file takes every byte otherwise.
IoStatus WriteWhole(FileLayer& layer, FileHandle handle, std::uint64_t offset,
                    const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    const IoStatus status = layer.WriteAt(handle, offset, data, size, &done);
    if (status != IoStatus::Ok) return status;
    return done == size ? IoStatus::Ok : IoStatus::NoSpace;
}

// Reads may come back short: what is written and counted is `got`, not `want`, and the next round
// goes on from there. A size of 2.5 MiB takes at least three rounds through the 1 MiB buffer.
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

// CopyRange may copy less than asked, so each round advances by `done`. 150 MiB is asked for as
// 64, 64 and 22 MiB if every call copies in full.
IoStatus CopyWhole(FileLayer& layer, FileHandle from, std::uint64_t fromOffset, FileHandle to,
               std::uint64_t toOffset, std::uint64_t size) {
    std::uint64_t copied = 0;
    while (copied < size) {
        const std::uint64_t left = size - copied;
        std::uint64_t done = 0;
        const IoStatus status =
            layer.CopyRange(from, fromOffset + copied, to, toOffset + copied,
                            left < kCopyChunkBytes ? left : kCopyChunkBytes, &done);
        // This can come after some chunks have been copied, so the buffer copy takes over at the
        // current offsets with only what is left.
        if (status == IoStatus::Unsupported)
            return CopyThroughBuffer(layer, from, fromOffset + copied, to, toOffset + copied, left);
        if (status != IoStatus::Ok) return status;
        if (done == 0) return IoStatus::IoError; // the file ended before its size
        copied += done;
    }
    return IoStatus::Ok;
}

} // namespace

// Equal headers return S_OK without opening the file. If only bytes 120 and 125 differ, `first` is
// 120, `end` is 126 and 6 bytes are written.
HRESULT SaveInPlace(FileLayer& layer, const SavedFile& file,
                    const std::vector<std::uint8_t>& newHeader,
                    std::vector<std::uint8_t>* readBack) {
    const std::vector<std::uint8_t>& old = *file.header;
    if (newHeader.size() != old.size()) return E_INVALIDARG;
    const std::size_t first = FirstDifference(old.data(), newHeader.data(), old.size());
    if (first == old.size()) return S_OK;
    const std::size_t end = EndOfDifference(old.data(), newHeader.data(), old.size());

    FileHandle handle = kNoHandle;
    HRESULT hr = OpenUnchanged(layer, file, readBack, &handle);
    if (FAILED(hr)) return hr;
    const std::size_t span = end - first;
    const IoStatus written = WriteWhole(layer, handle, first, newHeader.data() + first, span);
    if (written != IoStatus::Ok) {
        // The failed write may have stored part of the span, so the old bytes are put back over
        // all of it. The outcome of that is not looked at: the caller gets the first error.
        std::size_t undone = 0;
        layer.WriteAt(handle, first, old.data() + first, span, &undone);
        layer.Close(handle);
        return FailureFrom(WMED_E_WRITE, written);
    }
    // The bytes are in the file now; a late error from close cannot undo them.
    layer.Close(handle);
    return S_OK;
}

// The original is only read from; all new bytes go to the temporary file, so a failure before the
// rename leaves the original as it was.
HRESULT SaveByRewrite(FileLayer& layer, const SavedFile& file,
                      const std::vector<std::uint8_t>& newHeader,
                      std::vector<std::uint8_t>* readBack, FileStat* newStat) {
    const std::vector<std::uint8_t>& old = *file.header;
    FileHandle original = kNoHandle;
    HRESULT hr = OpenUnchanged(layer, file, readBack, &original);
    if (FAILED(hr)) return hr;

    // The temporary file, the later identity check and the rename all use this resolved path, so
    // they concern the same directory entry.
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

    // From here on a failed status skips the remaining steps and falls through to the common
    // cleanup, which closes both handles and removes the temporary file.
    status = layer.CopyPermissions(temp, file.stat);
    if (status == IoStatus::Ok) status = WriteWhole(layer, temp, 0, newHeader.data(), newHeader.size());
    // The rest of the file moves by the change in header length. With an old header of 5000 bytes,
    // a new one of 5200 and a file of 1000000, 995000 bytes go from offset 5000 to 5200.
    if (status == IoStatus::Ok)
        status = CopyWhole(layer, original, old.size(), temp, newHeader.size(),
                           file.stat.size - old.size());
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on a file with missing contents.
    if (status == IoStatus::Ok) status = layer.Sync(temp);
    bool written = status == IoStatus::Ok;
    hr = written ? S_OK : FailureFrom(WMED_E_WRITE, status);
    if (written) {
        // The old file must still be the one read, and still be what the
        // target names, right before it is replaced.
        hr = CheckUnchanged(layer, original, file, readBack);
        FileStat named;
        if (SUCCEEDED(hr)) {
            // The check through the handle cannot see that another file has taken over the name,
            // because the handle stays with the old file. Hence this look at the path.
            const IoStatus stated = layer.StatPath(target.c_str(), &named);
            if (stated != IoStatus::Ok)
                hr = FailureFrom(WMED_E_WRITE, stated);
            else if (!SameIdentity(named, file.stat))
                hr = WMED_E_CHANGED_ON_DISK;
        }
        if (SUCCEEDED(hr)) {
            // Done before the rename, while a failure can still call off the save.
            const IoStatus stated = layer.Stat(temp, newStat);
            if (stated != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, stated);
        }
        written = SUCCEEDED(hr);
    }
    // Both files are closed before the rename, since Windows can refuse to move or replace a file
    // that is open. A close error is reported only if nothing failed earlier, so the first cause
    // is kept.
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
