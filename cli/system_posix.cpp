// The command-line tool's system calls on Linux (system.h).
#include "system.h"

#include "cpu_quota.h"
#include "mount_info.h"
#include "native_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Answers the tool's questions about files, folders, mounts, cores and stop signals with direct
// Linux calls. A look-up follows links and gives device and inode as the identity, while a folder
// listing passes on the types and inode numbers that readdir supplies and notes whether the file
// system's numbers can be relied on. Failed look-ups and listings hand back the raw errno, which
// CannotReadReason puts into words. Stop signals meet the run in one atomic, which the handler
// sets and StopRequest reads once CatchStopRequests has installed the handler.
PathKind LookUp(const NativeChar* path, FileIdentity* identity, int* cause) {
    struct stat info;
    if (::stat(path, &info) != 0) {
        // ENOTDIR means that a part before the last is not a folder: with a regular file a, the
        // path a/b names nothing, just as with ENOENT. A link whose target is gone ends here too,
        // since stat follows it.
        if (errno == ENOENT || errno == ENOTDIR) return PathKind::Missing;
        if (cause) *cause = errno;
        return PathKind::Unknown;
    }
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    identity->file = static_cast<std::uint64_t>(info.st_ino);
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Special;
}

namespace {

EntryType TypeOf(unsigned char type) {
    switch (type) {
    case DT_REG: return EntryType::File;
    case DT_DIR: return EntryType::Folder;
    case DT_LNK: return EntryType::Link;
    default: return EntryType::Other;
    }
}

// For a file system whose listing leaves the type out.
EntryType TypeFromLookUp(DIR* dir, const char* name) {
    struct stat info;
    // The link itself is looked at, not its target, so the answer agrees with what d_type would
    // have said. An entry that has gone since it was listed becomes Other.
    if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Other;
    if (S_ISLNK(info.st_mode)) return EntryType::Link;
    if (S_ISDIR(info.st_mode)) return EntryType::Folder;
    return S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
}

constexpr unsigned long kOverlayFs = 0x794C7630UL;

// statfs's f_type of the folder, or 0.
unsigned long FileSystemType(const NativeChar* folder, DIR* dir) {
    struct statfs info;
    // With an open folder the descriptor is asked, so the answer is for the folder being read even
    // if its path has been renamed meanwhile.
    const int got = dir ? ::fstatfs(::dirfd(dir), &info) : ::statfs(folder, &info);
    // f_type may be a signed type: in 32 bits the Btrfs number 0x9123683E is negative, and the
    // cast makes it equal to the constant it is compared with.
    return got == 0 ? static_cast<unsigned long>(info.f_type) : 0;
}

// File systems whose listing gives each entry the inode number that a stat
// of it gives.
bool ListsTrueInodes(unsigned long type) {
    switch (type) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
    case 0x01021994UL: // tmpfs
        return true;
    default:
        return false;
    }
}

} // namespace

const char* CannotReadReason(int cause) {
    switch (cause) {
    case EACCES: return "cannot be read: permission denied";
    case EPERM: return "cannot be read: operation not permitted";
    case ELOOP: return "cannot be read: symbolic link loop";
    case EIO: return "cannot be read: input/output error";
    case ENAMETOOLONG: return "cannot be read: name too long";
    case EMFILE:
    case ENFILE: return "cannot be read: too many open files";
    case ENOMEM: return "cannot be read: out of memory";
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ESTALE: return "cannot be read: the file system is not reachable";
    default: return "cannot be read";
    }
}

// All names go into one string and each entry keeps its place there: "ab" and then "c" give names
// "abc" with the entries (0, 2) and (2, 1). If reading fails midway, the entries found so far stay
// in the listing and the result is false.
bool ListFolder(const NativeChar* folder, FolderListing* listing, int* cause) {
    listing->names.clear();
    listing->entries.clear();
    DIR* dir = ::opendir(folder);
    if (!dir) {
        *cause = errno;
        return false;
    }
    const unsigned long type = FileSystemType(folder, dir);
    listing->inodesTrusted = ListsTrueInodes(type);
    listing->onOverlay = type == kOverlayFs;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on every turn because the look-up of an earlier entry may have left it
        // set.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        // Only the exact names "." and ".." are passed over; ".git" and "..." are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::size_t length = std::strlen(name);
        const EntryType type = entry->d_type == DT_UNKNOWN ? TypeFromLookUp(dir, name)
                                                           : TypeOf(entry->d_type);
        // names.size() is the new name's start only while the name is not yet appended, so the
        // entry has to be added first.
        listing->entries.push_back(
            {listing->names.size(), length, type, true, static_cast<std::uint64_t>(entry->d_ino)});
        listing->names.append(name, length);
    }
    // Kept before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    *cause = error;
    return error == 0;
}

std::vector<Mount> Mounts() {
    // Read with the system's calls: the file streams' set-up costs more
    // memory than the whole walk.
    std::string text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read broken off by a signal is repeated. Any other error ends the loop like the
            // end of the file, and the text read so far is used.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
    }
    std::vector<Mount> mounts;
    for (MountEntry& entry : MountsOf(text))
        mounts.push_back({std::move(entry.point), entry.type == "overlay", std::move(entry.upper),
                          std::move(entry.lowers)});
    return mounts;
}

// On false, `facts` is left untouched.
bool LookUpRegularFile(const NativeChar* path, FileFacts* facts) {
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    facts->identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    facts->size = static_cast<std::uint64_t>(info.st_size);
    // Widened to 64 bits before the multiplication: 1700000000 seconds and 5 nanoseconds give
    // 1700000000000000005. A signed 64-bit count of nanoseconds lasts until the year 2262.
    facts->modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                      info.st_mtim.tv_nsec;
    return true;
}

NativeString ResolvedPath(const NativeChar* path) {
    // Given null, realpath allocates the result itself, so it must be released with free once
    // copied.
    char* resolved = ::realpath(path, nullptr);
    if (!resolved) return {};
    NativeString result(resolved);
    std::free(resolved);
    return result;
}

NativeString WorkingFolder() {
    // glibc sizes the buffer itself, for a folder of any depth.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder) return {};
    // Older kernels and libraries answer "(unreachable)/..." for a folder
    // outside the process's root: no path to join with.
    NativeString result = folder[0] == '/' ? NativeString(folder) : NativeString();
    std::free(folder);
    return result;
}

// "a" and "b" give "a/b", "/" and "b" give "/b". An empty folder gives plain "b", as a separator
// there would turn a relative path into one from the root.
void AppendEntryName(NativeString* folder, NativeView name) {
    if (!folder->empty() && folder->back() != '/') folder->push_back('/');
    folder->append(name);
}

void EditorPath(NativeView path, WString* editorPath) { NativeNameToUtf16(path, editorPath); }

WString EditorPath(const std::filesystem::path& path) { return NativeNameToUtf16(path.native()); }

void AppendDisplayPath(std::string* out, NativeView path) { out->append(path); }

std::string DisplayPath(const std::filesystem::path& path) { return path.native(); }

namespace {

std::atomic<int> stopRequest{0};

// Runs as a signal handler, so it does no more than one atomic exchange. That succeeds only from
// 0: after SIGINT, a later SIGTERM leaves the SIGINT number in place.
void NoteStopRequest(int signal) {
    int none = 0;
    stopRequest.compare_exchange_strong(none, signal);
}

} // namespace

void CatchStopRequests() {
    struct sigaction action = {};
    action.sa_handler = NoteStopRequest;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action when the handler is first entered, so the same
    // signal ends the program the second time. SA_RESTART lets interrupted system calls go on
    // where the system can restart them, instead of failing with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored from the start (a background job of a script) stays ignored.
        struct sigaction before;
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

// Relaxed order is enough, as the number is all that is passed on; no other data is published with
// it.
int StopRequest() { return stopRequest.load(std::memory_order_relaxed); }

std::filesystem::path PathFromListEntry(std::string_view bytes) {
    return std::filesystem::path(std::string(bytes));
}

std::FILE* OpenForReading(const std::filesystem::path& file) {
    return std::fopen(file.c_str(), "rb");
}

std::FILE* OpenStandardInputBinary() { return stdin; }

unsigned UsableCores() {
    unsigned cores = 0;
#ifdef __linux__
    // A mask large enough for the system's CPUs, grown while it is too small.
    for (std::size_t count = 1024; count <= (1u << 20) && !cores; count *= 2) {
        // The first mask is one cpu_set_t for 1024 CPUs; each further try doubles it, up to
        // 1048576.
        std::vector<cpu_set_t> mask(count / CPU_SETSIZE);
        const std::size_t bytes = mask.size() * sizeof(cpu_set_t);
        if (::sched_getaffinity(0, bytes, mask.data()) == 0) {
            cores = static_cast<unsigned>(CPU_COUNT_S(bytes, mask.data()));
            break;
        }
        // EINVAL says that the mask is too small for the kernel. Another error would not go away
        // with a larger one, so the count is left to hardware_concurrency.
        if (errno != EINVAL) break;
    }
#endif
    if (!cores) cores = std::thread::hardware_concurrency();
#ifdef __linux__
    const unsigned limit = CgroupCoreLimit();
    // The quota can only lower the count: 16 cores with a limit of 4 give 4, and a limit of 0
    // changes nothing.
    if (limit && limit < cores) cores = limit;
#endif
    return cores ? cores : 1;
}

// Must be called on the worker thread itself. Afterwards a descriptor opened there means nothing
// to the other threads, so open files must not be handed between them.
void TakeOwnFileTable() {
#ifdef __linux__
    // Where it is refused (a sandbox), the thread shares the table as before.
    ::unshare(CLONE_FILES);
#endif
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// With SIGPIPE ignored, a write to a closed pipe fails with EPIPE, which the output code can
// notice as a stream error.
void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }
