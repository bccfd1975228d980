// The journal's file operations on Windows (see journal_store.h).
#include "journal_store.h"
#include "journal_runs.h"

#include <windows.h>

#include <cwchar>

#include "output_lines.h"

namespace {

// Does the journal's file work with Win32 handles and turns the system's error codes into plain
// words. New files are written under a ".new" name, flushed, closed and then moved to their real
// name, so the name does not appear before the contents are on disk. JournalFile::Create opens the
// moved file again for Append, while WriteFileDurably only replaces the old file. UndoTarget reads
// and writes at given offsets instead. In both classes a null handle_ means closed, whereas
// CreateFileW reports failure as INVALID_HANDLE_VALUE, so a handle is checked before it is stored.
std::string WindowsReason(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file or directory";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "file exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "disk full";
    case ERROR_WRITE_PROTECT: return "read-only file system";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    default: return "system error " + std::to_string(error);
    }
}

std::string Shown(const NativeString& path) { return DisplayPath(std::filesystem::path(path)); }

std::string Cause(const NativeString& path) { return Shown(path) + ": " + WindowsReason(GetLastError()); }

// Takes either kind of slash: "C:\Users\me" gives "C:\Users", "C:\Users" gives "C:", and a name
// without a slash gives an empty string.
NativeString Parent(const NativeString& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == NativeString::npos ? NativeString() : path.substr(0, slash);
}

bool WriteAll(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        // WriteFile counts in 32 bits, so a larger size must be split. The limit is 1 GiB: 2.5 GiB
        // goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD wrote = 0;
        // Zero bytes written counts as failure; otherwise the loop could run forever.
        if (!WriteFile(handle, data, chunk, &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        size -= wrote;
    }
    return true;
}

} // namespace

bool JournalFolder(NativeString* folder, std::string* error) {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    // A variable that is set but empty is refused too, as the path would otherwise start at the
    // root of the current drive.
    if (!local || !*local) {
        *error = "no folder for the journal: LOCALAPPDATA is not set";
        return false;
    }
    *folder = NativeString(local) + L"\\Tarnwick";
    return true;
}

// The folder is the user's own under LOCALAPPDATA, whose rights Windows
// already keeps to the user.
bool MakePrivateFolder(const NativeString& folder, std::string* error) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // An existing folder is accepted as it is; its rights are not changed.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        *error = Shown(folder) + ": not a folder";
        return false;
    }
    const NativeString parent = Parent(folder);
    // CreateDirectoryW makes one level only, so the parents come first. The recursion stops at a
    // folder that exists, at an empty parent or at a bare drive such as "C:", which cannot be
    // created.
    if (!parent.empty() && parent != folder && parent.back() != L':' &&
        !MakePrivateFolder(parent, error))
        return false;
    // Another process may have made the folder since the check above, so that error is accepted.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = Cause(folder);
        return false;
    }
    return true;
}

bool ListJournalNames(const NativeString& folder, std::vector<NativeString>* names) {
    names->clear();
    WIN32_FIND_DATAW found;
    // The pattern has to match up to the end of the name, which leaves out the ".journal.new" and
    // ".journal.undone" files.
    const HANDLE search = FindFirstFileW((folder + L"\\*.journal").c_str(), &found);
    // No match and no such folder both come back as an invalid handle; they count as success with
    // an empty list. Other errors give false.
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    do {
        // The first result is already in `found`, hence the loop that tests at its end. Folders
        // whose name fits the pattern are skipped.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names->push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool JournalFile::Create(const NativeString& path, const std::string& first,
                         std::string* error) {
    Close();
    // Written under a name beside it, then moved to its own name, which
    // fails if that exists.
    const NativeString temporary = path + L".new";
    // CREATE_ALWAYS empties a file that a crashed run may have left here, and the share mode 0
    // keeps others from opening it while it is being written.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = Cause(temporary);
        return false;
    }
    // The flush has to come before the move, or a crash could leave the journal's name on a file
    // without its header.
    const bool written = WriteAll(handle, first.data(), first.size()) && FlushFileBuffers(handle);
    // Read before CloseHandle, which may change the last error.
    if (!written) *error = Cause(temporary);
    // The handle shares nothing, not even deletion, so the move below would fail while it is open.
    CloseHandle(handle);
    if (!written) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    // MOVEFILE_WRITE_THROUGH makes the call wait until the move is on disk, which does the work of
    // the folder sync on Linux.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        *error = Cause(path);
        DeleteFileW(temporary.c_str());
        return false;
    }
    // With FILE_APPEND_DATA and no general write right, each write lands at the end of the file,
    // so blocks already there cannot be overwritten through this handle. Others may read the
    // journal meanwhile but not open it for writing.
    handle = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = Cause(path);
        return false;
    }
    handle_ = handle;
    return true;
}

bool JournalFile::Append(const std::string& bytes, bool durable, std::string* error) {
    const HANDLE handle = static_cast<HANDLE>(handle_);
    // FlushFileBuffers covers the whole file, so a durable append also settles earlier ones made
    // without `durable`.
    if (!WriteAll(handle, bytes.data(), bytes.size()) || (durable && !FlushFileBuffers(handle))) {
        *error = WindowsReason(GetLastError());
        return false;
    }
    return true;
}

void JournalFile::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    // Null again, so that a second Close, such as the destructor's, does nothing.
    handle_ = nullptr;
}

bool RemoveFile(const NativeString& path) { return DeleteFileW(path.c_str()) != 0; }

bool PathExists(const NativeString& path) {
    // A path whose attributes cannot be read for some other reason, such as missing rights, also
    // counts as not there.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadWholeFile(const NativeString& path, std::size_t most, std::string* bytes,
                   std::string* error) {
    // Sharing writes is needed to read a journal that a JournalFile still has open: Windows
    // refuses an open that does not allow for the access already granted.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = WindowsReason(GetLastError());
        return false;
    }
    // Turns away pipes and devices such as the console, where a read could wait for input.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        *error = "not a regular file";
        return false;
    }
    bytes->clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            *error = WindowsReason(GetLastError());
            CloseHandle(handle);
            return false;
        }
        if (got == 0) break;
        bytes->append(buffer, got);
        // Tested after each read, so at most 65536 bytes beyond the limit are held; a file of
        // exactly `most` bytes passes.
        if (bytes->size() > most) {
            *error = "too large for a journal";
            CloseHandle(handle);
            return false;
        }
    }
    CloseHandle(handle);
    return true;
}

bool WriteFileDurably(const NativeString& path, const std::string& bytes, std::string* error) {
    const NativeString temporary = path + L".new";
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = Cause(temporary);
        return false;
    }
    const bool written = WriteAll(handle, bytes.data(), bytes.size()) && FlushFileBuffers(handle);
    CloseHandle(handle);
    // Unlike in JournalFile::Create, a file already at the path is replaced, so a marker can be
    // written again.
    if (!written || !MoveFileExW(temporary.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = Cause(path);
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

UndoTarget::Opened UndoTarget::Open(const NativeString& path, bool readOnly,
                                    FileIdentity* identity, std::uint64_t* size,
                                    std::string* error) {
    Close();
    // Full sharing lets the open succeed while another program uses the file, provided that
    // program shares it too. Write access is asked for only when needed, so a file marked
    // read-only can still be opened with `readOnly`.
    const HANDLE handle = CreateFileW(
        path.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return Opened::Missing;
        *error = WindowsReason(failure);
        return Opened::Failed;
    }
    // Stored before the checks, so that Close releases the handle on each failing path below.
    handle_ = handle;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        Close();
        return Opened::NotRegular;
    }
    if (!GetFileInformationByHandle(handle, &info)) {
        *error = WindowsReason(GetLastError());
        Close();
        return Opened::Failed;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        Close();
        return Opened::NotRegular;
    }
    identity->device = info.dwVolumeSerialNumber;
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 2
    // and low 5 give 2 * 4294967296 + 5 = 8589934597.
    identity->file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Opened::Ok;
}

namespace {

// Splits the offset into the two 32-bit halves that ReadFile and WriteFile take: 5 GiB,
// 0x140000000, becomes Offset 0x40000000 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

} // namespace

bool UndoTarget::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size,
                        std::string* error) {
    while (size > 0) {
        // Built anew on each pass, since the offset has moved on by what the last read gave.
        OVERLAPPED place = At(offset);
        DWORD got = 0;
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        // With an offset given, a read that starts at or past the end fails with ERROR_HANDLE_EOF,
        // which is told apart from other errors. By then `out` may already hold the bytes before
        // the end.
        if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &got, &place) || got == 0) {
            *error = got == 0 && GetLastError() == ERROR_HANDLE_EOF ? "the file ends early"
                                                                     : WindowsReason(GetLastError());
            return false;
        }
        out += got;
        offset += got;
        size -= got;
    }
    return true;
}

bool UndoTarget::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size,
                         std::string* error) {
    while (size > 0) {
        OVERLAPPED place = At(offset);
        DWORD wrote = 0;
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        // Bytes written by earlier passes stay in the file when a later one fails.
        if (!WriteFile(static_cast<HANDLE>(handle_), data, chunk, &wrote, &place) || wrote == 0) {
            *error = WindowsReason(GetLastError());
            return false;
        }
        data += wrote;
        offset += wrote;
        size -= wrote;
    }
    return true;
}

void UndoTarget::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

// Goes into the journal's name, so that processes starting at the same instant do not share one.
std::uint64_t ProcessNumber() { return GetCurrentProcessId(); }
