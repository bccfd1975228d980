/*
 * Gives a fuzz target one file in a fresh folder of its own, to be overwritten for each input and
 * read back after the code under test has run. The constructor makes the folder and fixes both
 * forms of the path, which the other methods rely on. Strays lists whatever else is in the folder,
 * and the destructor uses that list to empty it.
 */
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "check.h"

namespace {

std::string TempRoot() {
    // Memory-backed when the machine has it: the targets write a file per input.
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root directory.
    return tmp && *tmp ? tmp : "/tmp";
}

} // namespace

ScratchFile::ScratchFile() {
    std::string pattern = TempRoot() + "/tarnwick-fuzz-XXXXXX";
    // mkdtemp replaces the six X's inside pattern itself, so the folder's name can be taken only
    // after this call.
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
    folder_ = pattern;
    path_ = folder_ + "/input.wma";
    for (char c : path_) widePath_.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

ScratchFile::~ScratchFile() {
    // rmdir removes only an empty folder, so the files go first.
    for (const std::string& name : Strays()) unlink((folder_ + "/" + name).c_str());
    unlink(path_.c_str());
    rmdir(folder_.c_str());
}

void ScratchFile::Write(const std::uint8_t* data, std::size_t size) const {
    // O_TRUNC drops the previous input's tail when the new one is shorter; size 0 leaves an empty
    // file.
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot create the scratch file");
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, "cannot write the scratch file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

Bytes ScratchFile::Read() const {
    Bytes bytes;
    const int fd = open(path_.c_str(), O_RDONLY);
    FUZZ_CHECK(fd >= 0, "the file is gone");
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        FUZZ_CHECK(n >= 0, "cannot read the scratch file");
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    close(fd);
    return bytes;
}

std::vector<std::string> ScratchFile::Strays() const {
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "input.wma") names.push_back(name);
    }
    closedir(dir);
    return names;
}
