#include "system.h"

#include "native_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

PathKind LookUp(const NativeChar* path, FileIdentity* identity) {
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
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
    if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Other;
    if (S_ISLNK(info.st_mode)) return EntryType::Link;
    if (S_ISDIR(info.st_mode)) return EntryType::Folder;
    return S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
}

} // namespace

bool ListFolder(const NativeChar* folder, FolderListing* listing) {
    listing->names.clear();
    listing->entries.clear();
    DIR* dir = ::opendir(folder);
    if (!dir) return false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::size_t length = std::strlen(name);
        const EntryType type = entry->d_type == DT_UNKNOWN ? TypeFromLookUp(dir, name)
                                                           : TypeOf(entry->d_type);
        listing->entries.push_back(
            {listing->names.size(), length, type, true, static_cast<std::uint64_t>(entry->d_ino)});
        listing->names.append(name, length);
    }
    const bool read = errno == 0;
    ::closedir(dir);
    return read;
}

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

void NoteStopRequest(int signal) {
    int none = 0;
    stopRequest.compare_exchange_strong(none, signal);
}

} // namespace

void CatchStopRequests() {
    struct sigaction action = {};
    action.sa_handler = NoteStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored from the start (a background job of a script) stays ignored.
        struct sigaction before;
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int StopRequest() { return stopRequest.load(std::memory_order_relaxed); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }
