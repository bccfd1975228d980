// Every file-system operation of the editor goes through this seam, one call
// per operation, so that tests can count the calls, inject failures and stop
// at any step. Paths reach the layer as NUL-terminated UTF-16; each platform's
// layer turns them into its own names. Every call returns an IoStatus that the
// editor checks.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace wmeditor {

enum class IoStatus {
    Ok,
    NotFound,
    AccessDenied, // permission denied
    NotPermitted, // not permitted whatever the permissions (an immutable file)
    ReadOnly,     // a read-only file system or medium
    InUse,        // locked or in use by another program
    DeviceError,  // the disk or the device failed (an input/output error)
    BadPath,      // the path has no file-system name without loss
    NotRegular,   // OpenRead only: a pipe or a device, which was not opened
    NoSpace,
    Unsupported, // the platform has no such operation for these files
    IoError,    // anything else
};

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoHandle = -1;

using PathString = std::basic_string<WCHAR>;

struct FileStat {
    bool regular = false;     // a regular file (not a folder, FIFO, device, socket)
    std::uint64_t size = 0;
    std::uint64_t device = 0; // with `inode`, the file's identity
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;   // POSIX: the permission bits; Windows: the file attributes
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

inline bool SameIdentity(const FileStat& a, const FileStat& b) {
    return a.device == b.device && a.inode == b.inode;
}

class FileLayer {
public:
    virtual ~FileLayer() = default;

    // Opens an existing file for reading. Never blocks, whatever the path names,
    // and nor does a read of what it opens: on POSIX a FIFO, a device or a
    // folder opens non-blocking (its read fails at once or gives what the
    // device has), and Stat then says it is not regular; where a read could
    // wait (a pipe or a device on Windows), nothing is opened and the result is
    // NotRegular. Others may go on reading, writing and renaming the file while
    // it is open.
    virtual IoStatus OpenRead(const WCHAR* path, FileHandle* handle) = 0;
    // Opens an existing file for reading and writing; never creates, never
    // truncates, never blocks.
    virtual IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) = 0;
    virtual IoStatus Stat(FileHandle handle, FileStat* stat) = 0;
    // Stats what the path names now, following symbolic links.
    virtual IoStatus StatPath(const WCHAR* path, FileStat* stat) = 0;
    // One read at a 64-bit offset. *done may be less than size anywhere (FUSE,
    // network file systems); only *done == 0 is the end of the file, so
    // callers read again (ReadFully in asf_read.h).
    virtual IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                            std::size_t* done) = 0;
    // One write at a 64-bit offset; *done < size is a short write.
    virtual IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data,
                             std::size_t size, std::size_t* done) = 0;
    // Has the system copy up to `size` bytes from one file to another, both at
    // 64-bit offsets, without passing them through the process; *done is what
    // was copied (0 at the end of the source). Unsupported, with nothing
    // copied, where the system cannot copy between these files; the caller then
    // copies through ReadAt and WriteAt.
    virtual IoStatus CopyRange(FileHandle from, std::uint64_t fromOffset, FileHandle to,
                               std::uint64_t toOffset, std::uint64_t size,
                               std::uint64_t* done) = 0;
    // Flushes the file's data and size to the disk.
    virtual IoStatus Sync(FileHandle handle) = 0;
    virtual IoStatus Close(FileHandle handle) = 0;

    // The file that `path` finally names, through every symbolic link.
    virtual IoStatus ResolveFinalPath(const WCHAR* path, PathString* target) = 0;
    // Creates a new empty file with a unique name in the folder of `target`,
    // open for reading and writing and readable by its owner only.
    virtual IoStatus CreateTempBeside(const WCHAR* target, FileHandle* handle,
                                      PathString* tempPath) = 0;
    // Gives the file the permission bits of `like`, and its owner and group
    // where the platform allows it.
    virtual IoStatus CopyPermissions(FileHandle handle, const FileStat& like) = 0;
    // Replaces `to` with `from` in one step.
    virtual IoStatus RenameOver(const WCHAR* from, const WCHAR* to) = 0;
    virtual IoStatus Remove(const WCHAR* path) = 0;
    // Flushes the folder that holds `path`, so that a rename in it lasts.
    virtual IoStatus SyncDirectoryOf(const WCHAR* path) = 0;
};

// The platform's layer; lives as long as the program.
FileLayer& DefaultFileLayer();

} // namespace wmeditor
