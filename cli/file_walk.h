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
    // folder that cannot be listed, a link found in a walk that leads nowhere.
    const char* problem = nullptr;
    // The problem passes the item over (a broken link in a walk) rather than
    // failing it.
    bool problemPassesOver = false;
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

// True for the extensions a walk takes, in any letter case: .wma, .wmv, .asf,
// .mp3, .flac, .ogg, .oga, .opus, .m4a, .m4b and .mp4.
bool HasMediaExtension(NativeView name);

// Files named on the command line in their order; a folder is replaced by the
// media files below it, depth first, each folder's entries in byte order of
// their names. Symbolic links to folders are not followed (those named on the
// command line are). A file reached twice, by any path, is listed once, at the
// first place it was reached in this order, so the list is the same however
// many workers take it. A regular file's identity comes from the folder's
// listing where that is the file's own (FolderListing::inodesTrusted, and
// nothing mounted in the folder), and from a look-up of the file elsewhere;
// folders and links are looked up. A number from the listing met a second
// time is checked by a look-up too.
void WalkPaths(const std::vector<std::filesystem::path>& roots, WalkSink& sink);
