// The journal's file operations on Linux (see journal_store.h).
#include "journal_store.h"
#include "journal_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>

#include "output_lines.h"

namespace {

// Does the journal's file work with POSIX descriptors and reports failures through errno, which
// has to be read before another call can change it. A new file is written under a ".new" name and
// synced, then given its real name, and then its folder is synced, so the name does not reach the
// disk ahead of the contents. JournalFile::Create does this with link, and its descriptor then
// serves Append; WriteFileDurably does it with rename. UndoTarget works apart from these, reading
// and writing at given offsets of a file that exists.
std::string Cause(const std::string& what) { return what + ": " + SystemReason(errno); }

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string Parent(const NativeString& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == NativeString::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a new entry of the folder durable.
bool SyncFolder(const std::string& folder) {
    // Syncing a file does not by itself make its name in the folder durable; that takes a sync of
    // the folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is made again.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write of zero bytes sets no errno, and the callers build their message from it.
            if (wrote == 0) errno = EIO;
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

bool JournalFolder(NativeString* folder, std::string* error) {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The variable counts only as an absolute path, as the base directory rules say.
    if (state && state[0] == '/') {
        *folder = std::string(state) + "/tarnwick";
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        *error = "no folder for the journal: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    *folder = std::string(home) + "/.local/state/tarnwick";
    return true;
}

namespace {

// Makes the folder and any missing parent, each 0700 as the base directory
// rules ask, each creation made durable; `tighten` makes an existing folder
// 0700 too (the journal folder itself, never a parent).
bool MakeFolder(const std::string& folder, bool tighten, std::string* error) {
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            *error = folder + ": not a folder";
            return false;
        }
        // Changes the mode only if group or others have some right: 0755 & 077 is 055, so it is
        // tightened, while 0700 gives 0 and is left alone.
        if (tighten && (info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
            *error = Cause(folder);
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        *error = Cause(folder);
        return false;
    }
    const std::string parent = Parent(folder);
    // Parents come first, since mkdir makes one level only. Parent gives "/" and "." back
    // unchanged, which ends the recursion.
    if (parent != folder && !MakeFolder(parent, false, error)) return false;
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = Cause(folder);
        return false;
    }
    if (!SyncFolder(parent)) {
        *error = Cause(parent);
        return false;
    }
    return true;
}

} // namespace

bool MakePrivateFolder(const NativeString& folder, std::string* error) {
    return MakeFolder(folder, true, error);
}

bool ListJournalNames(const NativeString& folder, std::vector<NativeString>* names) {
    names->clear();
    DIR* dir = ::opendir(folder.c_str());
    // A folder that does not exist yet is an empty list, not a failure.
    if (!dir) return errno == ENOENT;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // ".journal" is 8 characters, and something must stand before it. Names ending in
        // ".journal.new" or ".journal.undone" do not match, so temporary files and markers stay
        // out of the list.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".journal") == 0)
            names->push_back(name);
    }
    ::closedir(dir);
    return true;
}

bool JournalFile::Create(const NativeString& path, const std::string& first,
                         std::string* error) {
    Close();
    // Written under a name beside it, then linked to its own name, which
    // fails if that exists.
    const std::string temporary = path + ".new";
    // O_TRUNC clears what a crashed run may have left under this name. O_APPEND sends each later
    // write to the end. The descriptor belongs to the file, not the name, so it stays good after
    // the link and unlink below.
    fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        *error = Cause(temporary);
        return false;
    }
    if (!WriteAll(fd_, first.data(), first.size()) || ::fsync(fd_) != 0) {
        *error = Cause(temporary);
        Close();
        ::unlink(temporary.c_str());
        return false;
    }
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    // Taken before the unlink, which may change errno.
    if (!linked) *error = Cause(path);
    ::unlink(temporary.c_str());
    if (!linked) {
        Close();
        return false;
    }
    // Without this sync a crash could lose the name although the contents are on disk. On failure
    // the name is taken back, so false leaves no journal behind.
    if (!SyncFolder(Parent(path))) {
        *error = Cause(path);
        Close();
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool JournalFile::Append(const std::string& bytes, bool durable, std::string* error) {
    // fdatasync also writes the new file size, which reading the block back needs, but may skip
    // times. It covers earlier appends made without `durable` too.
    if (!WriteAll(fd_, bytes.data(), bytes.size()) || (durable && ::fdatasync(fd_) != 0)) {
        *error = SystemReason(errno);
        return false;
    }
    return true;
}

void JournalFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 here a second Close, such as the destructor's, does nothing.
    fd_ = -1;
}

bool RemoveFile(const NativeString& path) { return ::unlink(path.c_str()) == 0; }

bool PathExists(const NativeString& path) {
    struct stat info;
    // lstat looks at a symbolic link itself, so a link to nothing still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

bool ReadWholeFile(const NativeString& path, std::size_t most, std::string* bytes,
                   std::string* error) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the check for a
    // regular file then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = SystemReason(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISREG(info.st_mode) ? SystemReason(errno) : "not a regular file";
        ::close(fd);
        return false;
    }
    bytes->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = SystemReason(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        bytes->append(buffer, static_cast<std::size_t>(got));
        // Counts the bytes really read, so a file that grows meanwhile is caught too. Exactly
        // `most` bytes are accepted, and the buffer passes the limit by at most one read of 65536.
        if (bytes->size() > most) {
            *error = "too large for a journal";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool WriteFileDurably(const NativeString& path, const std::string& bytes, std::string* error) {
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = Cause(temporary);
        return false;
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close may change errno, so the reason of a failed write is kept for the message below.
    const int written_errno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        errno = written ? errno : written_errno;
        *error = Cause(path);
        ::unlink(temporary.c_str());
        return false;
    }
    // By now the rename has happened: false from here means the new file is in place but may not
    // outlast a crash.
    if (!SyncFolder(Parent(path))) {
        *error = Cause(Parent(path));
        return false;
    }
    return true;
}

UndoTarget::Opened UndoTarget::Open(const NativeString& path, bool readOnly,
                                    FileIdentity* identity, std::uint64_t* size,
                                    std::string* error) {
    Close();
    // O_NONBLOCK avoids waiting on a FIFO, and O_NOCTTY keeps a terminal at this path from
    // becoming the controlling one.
    fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        // ENOTDIR means that a part of the path which should be a folder is something else, so the
        // file cannot be there.
        if (errno == ENOENT || errno == ENOTDIR) return Opened::Missing;
        // Only an open for writing fails this way on a folder; a read-only open succeeds and is
        // refused by the S_ISREG check.
        if (errno == EISDIR) return Opened::NotRegular;
        *error = SystemReason(errno);
        return Opened::Failed;
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        *error = SystemReason(errno);
        Close();
        return Opened::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        Close();
        return Opened::NotRegular;
    }
    // Device and inode together name the file itself, whatever path led to it.
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    identity->file = static_cast<std::uint64_t>(info.st_ino);
    *size = static_cast<std::uint64_t>(info.st_size);
    return Opened::Ok;
}

bool UndoTarget::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size,
                        std::string* error) {
    while (size > 0) {
        // pread takes its own offset and leaves the file position alone. Asking for 10 bytes at
        // offset 4 of a 10-byte file gives 6, then 0 with 4 still wanted, which is reported as an
        // early end.
        const ssize_t got = ::pread(fd_, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *error = got == 0 ? "the file ends early" : SystemReason(errno);
            return false;
        }
        out += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool UndoTarget::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size,
                         std::string* error) {
    while (size > 0) {
        // A failure after a first partial write leaves those bytes changed in the file.
        const ssize_t wrote = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            *error = wrote == 0 ? SystemReason(EIO) : SystemReason(errno);
            return false;
        }
        data += wrote;
        offset += static_cast<std::uint64_t>(wrote);
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

void UndoTarget::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Part of the journal's name, so that two processes starting at the same instant get different
// names.
std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }
