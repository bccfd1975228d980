// The two save paths of the MP4 editor: one write in place, or a new file
// renamed over the old one.
#include "mp4_save.h"

#include <cstring>

#include "io_failure.h"
#include "metadata_editor.h"
#include "mp4_read.h"
#include "saved_file.h"

namespace mp4 {

using wmeditor::FailureFrom;
using wmeditor::FileHandle;
using wmeditor::FileLayer;
using wmeditor::FileStat;
using wmeditor::IoStatus;
using wmeditor::kNoHandle;
using wmeditor::CopyWhole;
using wmeditor::WriteWhole;

namespace {

// The open file is still the one the editor read.
HRESULT CheckUnchanged(FileLayer& layer, FileHandle handle, const HeldFile& file, Bytes* readBack) {
    // Asked of the open handle, not the path, so the answer is about the very file that will be
    // written or copied from.
    FileStat now;
    const IoStatus stated = layer.Stat(handle, &now);
    if (stated != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, stated);
    if (!now.regular || !wmeditor::SameIdentity(now, file.stat) || now.size != file.stat.size)
        return WMED_E_CHANGED_ON_DISK;
    // Identity and size miss an edit in place that keeps the length, so the held pieces are
    // compared byte by byte. Changes outside the pieces go unnoticed here.
    for (const Piece& piece : file.pieces) {
        const Bytes& bytes = *piece.bytes;
        readBack->resize(bytes.size());
        std::size_t done = 0;
        const IoStatus read = ReadFully(layer, handle, piece.offset, readBack->data(), bytes.size(), &done);
        if (read != IoStatus::Ok) return FailureFrom(WMED_E_WRITE, read);
        // A short read counts as a change; testing the count first also means memcmp only ever
        // sees whole pieces.
        if (done != bytes.size() || std::memcmp(readBack->data(), bytes.data(), done) != 0)
            return WMED_E_CHANGED_ON_DISK;
    }
    return S_OK;
}

// On success the caller owns *handle and must close it; on failure it is already closed or was
// never opened. A file that has vanished since it was read counts as changed.
HRESULT OpenUnchanged(FileLayer& layer, const HeldFile& file, Bytes* readBack, FileHandle* handle) {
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

} // namespace

HRESULT SaveSpan(FileLayer& layer, const HeldFile& file, std::uint64_t offset, const Bytes& before,
                 const Bytes& written, Bytes* readBack) {
    // The span is overwritten where it lies, so nothing after it may move: both lengths must
    // agree. An empty span returns success without opening or checking the file.
    if (before.size() != written.size()) return E_INVALIDARG;
    if (written.empty()) return S_OK;
    FileHandle handle = kNoHandle;
    const HRESULT hr = OpenUnchanged(layer, file, readBack, &handle);
    if (FAILED(hr)) return hr;
    const IoStatus status = WriteWhole(layer, handle, offset, written.data(), written.size());
    if (status != IoStatus::Ok) {
        std::size_t undone = 0;
        // All of `before` goes back, since it is not known here how much of the span was replaced.
        // The caller gets the first write's error, whatever this write reports.
        layer.WriteAt(handle, offset, before.data(), before.size(), &undone);
        layer.Close(handle);
        return FailureFrom(WMED_E_WRITE, status);
    }
    // The bytes are in the file now; a late error from close cannot undo them.
    layer.Close(handle);
    return S_OK;
}

HRESULT SaveRewrite(FileLayer& layer, const HeldFile& file, std::uint64_t oldStart,
                    std::uint64_t oldEnd, const Bytes& moov, Bytes* readBack, FileStat* newStat) {
    FileHandle original = kNoHandle;
    HRESULT hr = OpenUnchanged(layer, file, readBack, &original);
    if (FAILED(hr)) return hr;

    wmeditor::PathString target;
    // The temporary file is made beside the resolved path and later renamed over that same path,
    // not over file.path.
    IoStatus status = layer.ResolveFinalPath(file.path, &target);
    if (status != IoStatus::Ok) {
        layer.Close(original);
        return FailureFrom(WMED_E_WRITE, status);
    }
    FileHandle temp = kNoHandle;
    wmeditor::PathString tempPath;
    status = layer.CreateTempBeside(target.c_str(), &temp, &tempPath);
    if (status != IoStatus::Ok) {
        layer.Close(original);
        return FailureFrom(WMED_E_WRITE, status);
    }

    // Each step runs only if those before it succeeded, so `status` keeps the first failure.
    status = layer.CopyPermissions(temp, file.stat);
    if (status == IoStatus::Ok) status = CopyWhole(layer, original, 0, temp, 0, oldStart);
    if (status == IoStatus::Ok) status = WriteWhole(layer, temp, oldStart, moov.data(), moov.size());
    // The tail moves by the change in moov's length. With oldStart 1000, oldEnd 5000, a new moov
    // of 6000 bytes and a file of 100000, 95000 bytes go from 5000 to 7000.
    if (status == IoStatus::Ok)
        status = CopyWhole(layer, original, oldEnd, temp, oldStart + moov.size(),
                           file.stat.size - oldEnd);
    // Synced before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk.
    if (status == IoStatus::Ok) status = layer.Sync(temp);
    bool written = status == IoStatus::Ok;
    hr = written ? S_OK : FailureFrom(WMED_E_WRITE, status);
    if (written) {
        // The old file must still be the one read, and still be what the
        // target names, right before it is replaced.
        hr = CheckUnchanged(layer, original, file, readBack);
        FileStat named;
        if (SUCCEEDED(hr)) {
            // The open handle stays with the old file even if another has taken its name, so the
            // path is looked up separately.
            const IoStatus stated = layer.StatPath(target.c_str(), &named);
            if (stated != IoStatus::Ok)
                hr = FailureFrom(WMED_E_WRITE, stated);
            else if (!wmeditor::SameIdentity(named, file.stat))
                hr = WMED_E_CHANGED_ON_DISK;
        }
        if (SUCCEEDED(hr)) {
            const IoStatus stated = layer.Stat(temp, newStat);
            if (stated != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, stated);
        }
        written = SUCCEEDED(hr);
    }
    // Both files are closed before the rename, which Windows can refuse while they are open.
    // Closing the new file may bring out a late write error, so that result counts; the old file
    // was only read.
    const IoStatus closed = layer.Close(temp);
    layer.Close(original);
    if (written && closed != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, closed);
    if (SUCCEEDED(hr)) {
        const IoStatus renamed = layer.RenameOver(tempPath.c_str(), target.c_str());
        if (renamed != IoStatus::Ok) hr = FailureFrom(WMED_E_WRITE, renamed);
    }
    if (FAILED(hr)) {
        // Reached with both handles closed, from a failure at any step after the temporary file
        // was made.
        layer.Remove(tempPath.c_str());
        return hr;
    }
    // The rename is the commit point: the new file stands whatever follows.
    layer.SyncDirectoryOf(target.c_str());
    return S_OK;
}

} // namespace mp4
