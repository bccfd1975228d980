// Turns the paths of the command line into the ordered list of files to fold.
#pragma once

#include <filesystem>
#include <vector>

#include "system.h"

enum class ItemOrigin {
    Named, // given on the command line: tried whatever its extension
    Found, // found in a folder walk: a .wma, .wmv or .asf file
};

// A file as the walk hands it on; the path is valid during the call only.
struct FoundFile {
    NativeView path;
    ItemOrigin origin;
    // Set when the item failed before any pass: a name that does not exist, a
    // folder that cannot be listed.
    const char* problem = nullptr;
};

// Where the walk hands its files.
class WalkSink {
public:
    virtual void Found(const FoundFile& file) = 0;
    // After each folder's files.
    virtual void FolderDone() {}
    // True while the walk is well ahead of the work on its files. Then it
    // may look found files up before handing them on (see look_ahead.h).
    virtual bool Ahead() { return false; }
    // True once the walk should end early.
    virtual bool Stopped() { return false; }

protected:
    ~WalkSink() = default;
};

// True for the extensions .wma, .wmv and .asf, in any letter case.
bool HasMediaExtension(NativeView name);

// Files named on the command line in their order; a folder is replaced by the
// media files below it, depth first, each folder's entries in byte order of
// their names. Symbolic links to folders are not followed (those named on the
// command line are). A file reached twice, by any path, is listed once, at the
// first place it was reached. A regular file's identity comes from the
// folder's listing; folders and links are looked up.
void WalkPaths(const std::vector<std::filesystem::path>& roots, WalkSink& sink);
