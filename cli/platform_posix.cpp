#include "platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

bool IdentityOf(const std::filesystem::path& path, FileIdentity* identity) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    identity->file = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

WString EditorPath(const std::filesystem::path& path) { return DecodeUtf8Escaped(path.native()); }

std::string DisplayPath(const std::filesystem::path& path) { return path.native(); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }
