// Files for the editor's tests: a fresh folder per test, whole-file reads and
// writes, and paths in UTF-16 for the editor.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "asf_builder.h"

namespace editortest {

using asfbuild::Bytes;
using Path16 = std::basic_string<WCHAR>;

// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
// UTF-8 to UTF-16 for the test's own paths (valid UTF-8 only).
Path16 Wide(const std::string& utf8);

} // namespace editortest
