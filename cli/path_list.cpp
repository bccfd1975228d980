// Reading and splitting the path list of --files-from.
#include "path_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system.h"
#include "output_lines.h"

void SplitPathList(std::string_view bytes, bool nulSeparated,
                   std::vector<std::filesystem::path>* paths) {
    const char separator = nulSeparated ? '\0' : '\n';
    while (!bytes.empty()) {
        const std::size_t end = bytes.find(separator);
        std::string_view entry = bytes.substr(0, end);
        // A last entry without a separator ends the list here. Adding 1 to npos would wrap to 0
        // and hand the same bytes back for ever.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        // Between NULs a carriage return belongs to the path, so it is kept there.
        if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (!entry.empty()) paths->push_back(PathFromListEntry(entry));
    }
}

bool ReadPathList(const std::filesystem::path& file, bool nulSeparated,
                  std::vector<std::filesystem::path>* paths, std::string* error) {
    // Only a bare "-" matches; "./-" names a file.
    const bool standardInput = file.native() == std::filesystem::path("-").native();
    std::FILE* stream = standardInput ? OpenStandardInputBinary() : OpenForReading(file);
    if (!stream) {
        *error = DisplayPath(file) + ": " + SystemReason(errno);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(stream) != 0;
    // Saved before fclose, which may set errno itself.
    const int readError = errno;
    if (!standardInput) std::fclose(stream);
    if (failed) {
        *error = (standardInput ? std::string("standard input") : DisplayPath(file)) + ": " +
                 SystemReason(readError ? readError : EIO);
        // Nothing has been added to `paths` yet: a list that was read in part gives no paths at
        // all.
        return false;
    }
    SplitPathList(bytes, nulSeparated, paths);
    return true;
}
