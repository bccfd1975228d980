// The tests' temporary folders and whole-file reads and writes.
#include "temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "native_name.h"

namespace fs = std::filesystem;

// A TMPDIR that is set but empty counts as unset.
fs::path TempRoot() {
    const char* base = getenv("TMPDIR");
    return base && *base ? fs::path(base) : fs::path("/tmp");
}

TempFolder::TempFolder(const fs::path& root) {
    std::string pattern = (root / "tarnwick-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so path_ can be taken from it only
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Errors go into `ignored`, since a throw from a destructor would end the test program.
TempFolder::~TempFolder() {
    std::error_code ignored;
    // Undo what tests do to the folder's permissions before removing it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

// The directory gives its entries in no set order; sorting lets tests compare with a fixed list.
std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Opening at the end makes tellg() the file's size, hence the seek back before reading. An empty
// file gives empty bytes; a read that comes up short throws.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

Path16 Wide(const fs::path& path) { return NativeNameToUtf16(path.native()); }
