/*
 * Makes a folder of its own for a test with mkdtemp, under TMPDIR or /tmp, and deletes it with its
 * contents when the TempDir goes. The free functions move whole files between disk and byte
 * vectors, and throw std::runtime_error when a stream fails.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-robust-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string and
    // path_ can be set only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failure here instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    // Undo what tests do to permissions before removing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so tests could not compare the list without this.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
    // Opening at the end lets tellg give the file's size before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::u16string Wide(const std::filesystem::path& path) {
    std::u16string out;
    for (unsigned char c : path.string()) out.push_back(c); // test paths are ASCII
    return out;
}
