// Turns the paths of the command line into the ordered list of files to fold.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

enum class ItemOrigin {
    Named, // given on the command line: tried whatever its extension
    Found, // found in a folder walk: a .wma, .wmv or .asf file
};

struct WorkItem {
    std::filesystem::path path;
    ItemOrigin origin;
    // Set when the item failed before any pass: a name that does not exist, a
    // folder that cannot be listed.
    const char* problem = nullptr;
};

// True for the extensions .wma, .wmv and .asf, in any letter case.
bool HasMediaExtension(const std::filesystem::path& path);

// Files named on the command line in their order; a folder is replaced by the
// media files below it, depth first, each folder's entries in byte order of
// their names. Symbolic links to folders are not followed (those named on the
// command line are). A file reached twice, by any path, is listed once, at the
// first place it was reached. Each item is handed to `found` as soon as it is
// known; `folderDone` is called after each folder's files.
void WalkPaths(const std::vector<std::filesystem::path>& roots,
               const std::function<void(WorkItem)>& found,
               const std::function<void()>& folderDone = [] {});

// The same, as a list.
std::vector<WorkItem> CollectWorkItems(const std::vector<std::filesystem::path>& roots);
