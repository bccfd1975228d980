/*
 * Answers the tool's questions with POSIX calls, and has SIGPIPE ignored for the whole process, so
 * a write to a closed pipe fails with an error.
 */
#include "platform.h"

#include "native_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

PathKind LookUp(const std::filesystem::path& path, FileIdentity* identity) {
    struct stat info;
    // ENOTDIR means that a parent in the path is no folder, so nothing can be there. Other errors,
    // such as EACCES, leave it open.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    identity->file = static_cast<std::uint64_t>(info.st_ino);
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

WString EditorPath(const std::filesystem::path& path) { return NativeNameToUtf16(path.native()); }

std::string DisplayPath(const std::filesystem::path& path) { return path.native(); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }
