// The file layer on Windows: the wide-character API, so any Unicode path
// works as it is; 64-bit offsets through OVERLAPPED positions; the rewrite's
// replace is one MoveFileExW with MOVEFILE_REPLACE_EXISTING.
#include "file_layer.h"

#include <windows.h>

namespace wmeditor {

namespace {

IoStatus FromError(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS: return IoStatus::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return IoStatus::NotFound;
    case ERROR_ACCESS_DENIED: return IoStatus::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return IoStatus::InUse;
    case ERROR_WRITE_PROTECT: return IoStatus::ReadOnly;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return IoStatus::DeviceError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoStatus::NoSpace;
    default: return IoStatus::IoError;
    }
}

IoStatus LastError() { return FromError(GetLastError()); }

HANDLE Win(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
FileHandle Ours(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMostPerCall = 1u << 30;

// The attributes that a replacement file takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Everything else may go on reading, writing, renaming or deleting the file
// while the layer only reads it or looks at its attributes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder part of a path, with its last separator: "" for a bare name.
PathString FolderOf(const PathString& path) {
    const std::size_t cut = path.find_last_of(TEXT("\\/"));
    return cut == PathString::npos ? PathString() : path.substr(0, cut + 1);
}

// GetFinalPathNameByHandleW answers with "\\?\C:\..." or "\\?\UNC\server\...";
// the plain forms name the same file.
PathString WithoutVerbatimPrefix(const WCHAR* path) {
    const PathString full(path);
    const PathString verbatim = TEXT("\\\\?\\");
    const PathString unc = TEXT("\\\\?\\UNC\\");
    if (full.compare(0, unc.size(), unc) == 0) return TEXT("\\\\") + full.substr(unc.size());
    if (full.compare(0, verbatim.size(), verbatim) == 0 && full.size() >= verbatim.size() + 3 &&
        full[verbatim.size() + 1] == TEXT(':'))
        return full.substr(verbatim.size());
    return full;
}

// Holds no state, so one instance serves every editor on every thread.
class Win32FileLayer final : public FileLayer {
public:
    // The editor holds this handle from Open until it takes the file's
    // identity (at the latest in Flush, before the save opens the file for
    // writing) or Close, so it shares everything: it never keeps another
    // program from writing, renaming or deleting the file, and what others do
    // meanwhile the save's check finds (identity, size and header bytes).
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so that its read fails
    // and Stat calls it what it is; a pipe or a device, whose read could wait,
    // is closed again at once.
    IoStatus OpenRead(const WCHAR* path, FileHandle* handle) override {
        const IoStatus opened =
            OpenWith(path, GENERIC_READ, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, handle);
        if (opened != IoStatus::Ok || GetFileType(Win(*handle)) == FILE_TYPE_DISK) return opened;
        CloseHandle(Win(*handle));
        *handle = kNoHandle;
        return IoStatus::NotRegular;
    }
    IoStatus OpenWrite(const WCHAR* path, FileHandle* handle) override {
        return OpenWith(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, handle);
    }
    IoStatus Stat(FileHandle handle, FileStat* out) override {
        *out = FileStat();
        SetLastError(NO_ERROR);
        const DWORD type = GetFileType(Win(handle));
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastError();
        if (type != FILE_TYPE_DISK) return IoStatus::Ok; // a pipe or a device
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(Win(handle), &info)) return LastError();
        out->regular = !(info.dwFileAttributes &
                         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
        out->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        out->device = info.dwVolumeSerialNumber;
        out->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        out->mode = info.dwFileAttributes; // Windows keeps attributes, not permission bits
        return IoStatus::Ok;
    }
    IoStatus StatPath(const WCHAR* path, FileStat* out) override {
        FileHandle handle = kNoHandle;
        const IoStatus opened =
            OpenWith(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, &handle);
        if (opened != IoStatus::Ok) return opened;
        const IoStatus status = Stat(handle, out);
        CloseHandle(Win(handle));
        return status;
    }
    IoStatus ReadAt(FileHandle handle, std::uint64_t offset, void* buffer, std::size_t size,
                    std::size_t* done) override {
        *done = 0;
        OVERLAPPED position = At(offset);
        DWORD moved = 0;
        const DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
        if (!ReadFile(Win(handle), buffer, want, &moved, &position)) {
            // At or past the end of the file: nothing more to read.
            if (GetLastError() == ERROR_HANDLE_EOF) return IoStatus::Ok;
            return LastError();
        }
        *done = moved;
        return IoStatus::Ok;
    }
    IoStatus WriteAt(FileHandle handle, std::uint64_t offset, const void* data, std::size_t size,
                     std::size_t* done) override {
        *done = 0;
        OVERLAPPED position = At(offset);
        DWORD moved = 0;
        const DWORD want = static_cast<DWORD>(size < kMostPerCall ? size : kMostPerCall);
        if (!WriteFile(Win(handle), data, want, &moved, &position)) return LastError();
        *done = moved;
        return IoStatus::Ok;
    }
    // Windows has no call that copies a range between two files.
    IoStatus CopyRange(FileHandle, std::uint64_t, FileHandle, std::uint64_t, std::uint64_t,
                       std::uint64_t* done) override {
        *done = 0;
        return IoStatus::Unsupported;
    }
    IoStatus Sync(FileHandle handle) override {
        return FlushFileBuffers(Win(handle)) ? IoStatus::Ok : LastError();
    }
    IoStatus Close(FileHandle handle) override {
        return CloseHandle(Win(handle)) ? IoStatus::Ok : LastError();
    }
    IoStatus ResolveFinalPath(const WCHAR* path, PathString* target) override {
        FileHandle handle = kNoHandle;
        const IoStatus opened =
            OpenWith(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS, &handle);
        if (opened != IoStatus::Ok) return opened;
        PathString resolved(MAX_PATH, TEXT('\0'));
        DWORD units = 0;
        for (;;) {
            units = GetFinalPathNameByHandleW(Win(handle), resolved.data(),
                                              static_cast<DWORD>(resolved.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (units < resolved.size()) break;
            resolved.resize(units + 1); // too small: `units` counts the NUL
        }
        const DWORD error = GetLastError();
        CloseHandle(Win(handle));
        if (units == 0) return FromError(error);
        resolved.resize(units);
        *target = WithoutVerbatimPrefix(resolved.c_str());
        return IoStatus::Ok;
    }
    IoStatus CreateTempBeside(const WCHAR* target, FileHandle* handle,
                              PathString* tempPath) override {
        *handle = kNoHandle;
        const PathString folder = FolderOf(target);
        // A name of our own in the same folder; CREATE_NEW fails rather than
        // take over a file that exists, and then the next name is tried.
        static const WCHAR kDigits[] = TEXT("0123456789abcdef");
        const DWORD process = GetCurrentProcessId();
        for (DWORD attempt = 0; attempt < 100; ++attempt) {
            const std::uint64_t stamp =
                (static_cast<std::uint64_t>(process) << 32) ^ GetTickCount64() ^ attempt;
            PathString name = folder + TEXT(".tarnwick-");
            for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(stamp >> shift) & 0xF];
            name += TEXT(".tmp");
            const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                *handle = Ours(file);
                *tempPath = name;
                return IoStatus::Ok;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return FromError(error);
        }
        return IoStatus::IoError;
    }
    IoStatus CopyPermissions(FileHandle handle, const FileStat& like) override {
        // The access rights come from the folder, as for any new file there;
        // the attributes are the old file's.
        FILE_BASIC_INFO info = {}; // zero times: left as they are
        info.FileAttributes = like.mode & kKeptAttributes;
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return SetFileInformationByHandle(Win(handle), FileBasicInfo, &info, sizeof info)
                   ? IoStatus::Ok
                   : LastError();
    }
    IoStatus RenameOver(const WCHAR* from, const WCHAR* to) override {
        return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? IoStatus::Ok
                   : LastError();
    }
    IoStatus Remove(const WCHAR* path) override {
        return DeleteFileW(path) ? IoStatus::Ok : LastError();
    }
    // A folder cannot be flushed on Windows; MOVEFILE_WRITE_THROUGH has already
    // made the rename reach the disk before RenameOver returned.
    IoStatus SyncDirectoryOf(const WCHAR*) override { return IoStatus::Ok; }

private:
    IoStatus OpenWith(const WCHAR* path, DWORD access, DWORD share, DWORD flags,
                      FileHandle* handle) {
        *handle = kNoHandle;
        const HANDLE file = CreateFileW(path, access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (file == INVALID_HANDLE_VALUE) return LastError();
        *handle = Ours(file);
        return IoStatus::Ok;
    }
};

} // namespace

FileLayer& DefaultFileLayer() {
    static Win32FileLayer layer;
    return layer;
}

} // namespace wmeditor
