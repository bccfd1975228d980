// The file layer on POSIX (Linux): UTF-16 paths become UTF-8 names through
// native_name.h without loss, all offsets are 64-bit, and nothing blocks on a FIFO or device.
#include "file_layer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "native_name.h"

namespace wmeditor {

namespace {

// Turns an errno value into the status that the editor tells apart. Codes without a case of their
// own, such as ELOOP or EMFILE, become IoError.
IoStatus FromErrno(int error) {
    switch (error) {
    case 0: return IoStatus::Ok;
    case ENOENT:
    case ENOTDIR: return IoStatus::NotFound;
    case EACCES: return IoStatus::AccessDenied;
    case EPERM: return IoStatus::NotPermitted;
    case EROFS: return IoStatus::ReadOnly;
    // Linux reports this when a program that is running is opened for writing.
    case ETXTBSY: return IoStatus::InUse;
    case EIO: return IoStatus::DeviceError;
    case ENOSPC:
    case EDQUOT: return IoStatus::NoSpace;
    default: return IoStatus::IoError;
    }
}

// Call it straight after the call that failed, since any library call in between may change errno.
IoStatus LastError() { return FromErrno(errno); }

int Fd(FileHandle handle) { return static_cast<int>(handle); }

void FillStat(const struct stat& st, FileStat* out) {
    out->regular = S_ISREG(st.st_mode);
    out->size = static_cast<std::uint64_t>(st.st_size);
    out->device = static_cast<std::uint64_t>(st.st_dev);
    out->inode = static_cast<std::uint64_t>(st.st_ino);
    // Keeps the permission, set-ID and sticky bits and drops the file type: 0100644 becomes 0644.
    // CopyPermissions can then hand the value to fchmod as it is.
    out->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    out->owner = static_cast<std::uint32_t>(st.st_uid);
    out->group = static_cast<std::uint32_t>(st.st_gid);
}

// The folder part of a UTF-8 path: "." for a bare name, "/" for the root.
std::string FolderOf(const std::string& path) {
    // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".", so the result can always be opened as a
    // folder.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The most that one CopyRange call asks of the kernel: 1 GiB.
constexpr std::size_t kKernelCopyChunk = 1u << 30;
// The bytes of the target's name kept in a temporary file's name (255 at most).
constexpr std::size_t kTempNameKeeps = 200;

// Holds no state, so one instance serves every editor on every thread.
class PosixFileLayer final : public FileLayer {
public:
    IoStatus OpenRead(const WCHAR* path, FileHandle* handle) override {
        return OpenWith(path, O_RDONLY, handle);
    }
    IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) override {
        return OpenWith(path, O_RDWR, handle);
    }
    IoStatus Stat(FileHandle handle, FileStat* out) override {
        struct stat st;
        // Asks about the open file itself, so the answer holds even if its name has since been
        // given to another file.
        if (fstat(Fd(handle), &st) != 0) return LastError();
        FillStat(st, out);
        return IoStatus::Ok;
    }
    IoStatus StatPath(const WCHAR* path, FileStat* out) override {
        std::string name;
        if (!NativeNameFromUtf16(path, &name)) return IoStatus::BadPath;
        struct stat st;
        if (stat(name.c_str(), &st) != 0) return LastError();
        FillStat(st, out);
        return IoStatus::Ok;
    }
    IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                    std::size_t* done) override {
        *done = 0;
        ssize_t n;
        // pread takes its own offset and leaves the descriptor's position alone. Only an
        // interrupted call is repeated; a short count goes back to the caller, and Ok with 0 bytes
        // is the end of the file.
        do n = pread(Fd(handle), buffer, size, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        if (n < 0) return LastError();
        *done = static_cast<std::size_t>(n);
        return IoStatus::Ok;
    }
    IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data, std::size_t size,
                     std::size_t* done) override {
        *done = 0;
        ssize_t n;
        // A short write is returned as Ok with the smaller count, so callers must compare *done
        // with the size and not rely on the status alone.
        do n = pwrite(Fd(handle), data, size, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        if (n < 0) return LastError();
        *done = static_cast<std::size_t>(n);
        return IoStatus::Ok;
    }
    IoStatus CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                       std::uint64_t toOffset, std::uint64_t size, std::uint64_t* done) override {
        *done = 0;
        if (size == 0) return IoStatus::Ok;
        // The kernel advances these two local copies, not the descriptors' positions. They are
        // dropped afterwards; the caller moves its offsets on by *done.
        auto in = static_cast<off_t>(fromOffset);
        auto out = static_cast<off_t>(toOffset);
        // A request for 3 GiB is cut to 1 GiB here, so the caller has to go on until everything is
        // copied.
        const std::size_t chunk =
            size > kKernelCopyChunk ? kKernelCopyChunk : static_cast<std::size_t>(size);
        ssize_t n;
        do n = copy_file_range(Fd(from), &in, Fd(to), &out, chunk, 0);
        while (n < 0 && errno == EINTR);
        if (n >= 0) {
            *done = static_cast<std::uint64_t>(n);
            return IoStatus::Ok;
        }
        // These errors mean that the system cannot copy between these two files, for example
        // across file systems, and send the caller to ReadAt and WriteAt. Others, such as a full
        // disk, would hit that path too and are reported as failures.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            return IoStatus::Unsupported;
        return LastError();
    }
    IoStatus Sync(FileHandle handle) override {
        return fsync(Fd(handle)) == 0 ? IoStatus::Ok : LastError();
    }
    IoStatus Close(FileHandle handle) override {
        // The descriptor is gone whatever close reports.
        return close(Fd(handle)) == 0 || errno == EINTR ? IoStatus::Ok : LastError();
    }
    IoStatus ResolveFinalPath(const WCHAR* path, PathString* target) override {
        std::string name;
        if (!NativeNameFromUtf16(path, &name)) return IoStatus::BadPath;
        // With a null buffer realpath allocates the result itself, hence the free below. It fails
        // if the file does not exist.
        char* resolved = realpath(name.c_str(), nullptr);
        if (!resolved) return LastError();
        *target = NativeNameToUtf16(resolved);
        free(resolved);
        return IoStatus::Ok;
    }
    IoStatus CreateTempBeside(const WCHAR* target, FileHandle* handle,
                              PathString* tempPath) override {
        *handle = kNoHandle;
        std::string name;
        if (!NativeNameFromUtf16(target, &name)) return IoStatus::BadPath;
        // ".<target's name>.tarnwick-XXXXXX", so that one left by a killed save
        // says whose it is; the name is cut to stay within a name's limit.
        const std::size_t slash = name.rfind('/');
        const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
        // The file goes into the target's own folder because rename cannot cross file systems. The
        // longest name is 1 + 200 + 16 = 217 bytes, within the limit of 255.
        std::string pattern = FolderOf(name) + "/." + base.substr(0, kTempNameKeeps) +
                              ".tarnwick-XXXXXX";
        // mkostemp replaces the X's inside `pattern`, which from then on holds the real name.
        const int fd = mkostemp(pattern.data(), O_CLOEXEC); // O_EXCL, mode 0600
        if (fd < 0) return LastError();
        *handle = fd;
        *tempPath = NativeNameToUtf16(pattern);
        return IoStatus::Ok;
    }
    // A user without the privilege to give files away gets EPERM from fchown. That is accepted:
    // the file keeps its present owner and group, and the mode is still set.
    IoStatus CopyPermissions(FileHandle handle, const FileStat& like) override {
        // The owner first: changing it may clear the set-user-ID bits.
        if (fchown(Fd(handle), like.owner, like.group) != 0 && errno != EPERM)
            return LastError();
        return fchmod(Fd(handle), static_cast<mode_t>(like.mode)) == 0 ? IoStatus::Ok
                                                                       : LastError();
    }
    IoStatus RenameOver(const WCHAR* from, const WCHAR* to) override {
        std::string a, b;
        if (!NativeNameFromUtf16(from, &a) || !NativeNameFromUtf16(to, &b)) return IoStatus::BadPath;
        // The rename is atomic: whoever opens `to` finds either the old file or the new one, and
        // never a moment without a file.
        return rename(a.c_str(), b.c_str()) == 0 ? IoStatus::Ok : LastError();
    }
    IoStatus Remove(const WCHAR* path) override {
        std::string name;
        if (!NativeNameFromUtf16(path, &name)) return IoStatus::BadPath;
        return unlink(name.c_str()) == 0 ? IoStatus::Ok : LastError();
    }
    IoStatus SyncDirectoryOf(const WCHAR* path) override {
        std::string name;
        if (!NativeNameFromUtf16(path, &name)) return IoStatus::BadPath;
        // A new name is an entry in the folder, and syncing the file does not cover it. A
        // read-only descriptor is enough for fsync.
        const int fd = open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return LastError();
        const int result = fsync(fd);
        // Saved before close, which could overwrite it. The value is used only if fsync failed.
        const int error = errno;
        close(fd);
        return result == 0 ? IoStatus::Ok : FromErrno(error);
    }

private:
    IoStatus OpenWith(const WCHAR* path, int access, FileHandle* handle) {
        *handle = kNoHandle;
        // Kept from call to call on each thread: no allocation per file.
        thread_local std::string name;
        if (!NativeNameFromUtf16(path, &name)) return IoStatus::BadPath;
        int fd;
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal
        // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
        // started later. Without O_CREAT a missing file gives NotFound.
        do fd = open(name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return LastError();
        *handle = fd;
        return IoStatus::Ok;
    }
};

} // namespace

FileLayer& DefaultFileLayer() {
    // Built on the first call; the language makes that safe when several threads arrive at once.
    static PosixFileLayer layer;
    return layer;
}

} // namespace wmeditor
