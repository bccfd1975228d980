#include "file_walk.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <unordered_set>

#include "platform.h"

namespace {

struct IdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        return std::hash<std::uint64_t>()(id.file * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

class Walk {
public:
    Walk(const std::function<void(WorkItem)>& found, const std::function<void()>& folderDone)
        : found_(found), folderDone_(folderDone) {}

    void AddRoot(const std::filesystem::path& path) {
        FileIdentity identity;
        switch (LookUp(path, &identity)) {
        case PathKind::Missing:
            found_({path, ItemOrigin::Named, "no such file or folder"});
            break;
        case PathKind::Folder:
            AddFolder(path, &identity);
            break;
        case PathKind::File:
            AddFile(path, ItemOrigin::Named, &identity);
            break;
        case PathKind::Unknown:
            AddFile(path, ItemOrigin::Named, nullptr);
            break;
        }
    }

private:
    const std::function<void(WorkItem)>& found_;
    const std::function<void()>& folderDone_;
    std::unordered_set<FileIdentity, IdentityHash> seenFiles_;
    std::unordered_set<FileIdentity, IdentityHash> seenFolders_;

    // `identity` is null for a path that cannot be looked at.
    void AddFile(const std::filesystem::path& path, ItemOrigin origin,
                 const FileIdentity* identity) {
        // A file without an identity cannot be found again: the pass reports it.
        if (identity && !seenFiles_.insert(*identity).second) return;
        found_({path, origin});
    }

    void AddFoundFile(const std::filesystem::path& path) {
        FileIdentity identity;
        const PathKind kind = LookUp(path, &identity);
        AddFile(path, ItemOrigin::Found, kind == PathKind::File ? &identity : nullptr);
    }

    void AddFolder(const std::filesystem::path& folder, const FileIdentity* identity) {
        // A folder reached again (named twice, or through a bind mount) adds nothing.
        if (identity && !seenFolders_.insert(*identity).second) return;

        std::error_code error;
        std::vector<std::filesystem::directory_entry> entries;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            entries.push_back(*it);
        if (error) {
            found_({folder, ItemOrigin::Found, "cannot be read"});
            folderDone_();
            return;
        }
        // The paths differ only after the folder's own path: this is the order
        // of the names.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().native() < b.path().native();
        });

        for (const auto& entry : entries) {
            // The entry's type comes from the listing; only links cost a look-up.
            std::error_code typeError;
            if (entry.is_symlink(typeError)) {
                if (HasMediaExtension(entry.path()) &&
                    std::filesystem::is_regular_file(entry.path(), typeError))
                    AddFoundFile(entry.path());
            } else if (entry.is_directory(typeError)) {
                FileIdentity identity;
                const PathKind kind = LookUp(entry.path(), &identity);
                AddFolder(entry.path(), kind == PathKind::Folder ? &identity : nullptr);
            } else if (entry.is_regular_file(typeError) && HasMediaExtension(entry.path())) {
                AddFoundFile(entry.path());
            }
        }
        folderDone_();
    }
};

} // namespace

bool HasMediaExtension(const std::filesystem::path& path) {
    const auto& name = path.native();
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    char extension[4] = {};
    for (int i = 0; i < 3; ++i) {
        const auto unit = static_cast<std::make_unsigned_t<std::filesystem::path::value_type>>(
            name[name.size() - 3 + i]);
        if (unit > 0x7F) return false;
        const char letter = static_cast<char>(unit);
        extension[i] = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
    }
    const std::string_view text(extension, 3);
    return text == "wma" || text == "wmv" || text == "asf";
}

void WalkPaths(const std::vector<std::filesystem::path>& roots,
               const std::function<void(WorkItem)>& found,
               const std::function<void()>& folderDone) {
    Walk walk(found, folderDone);
    for (const auto& root : roots) walk.AddRoot(root);
}

std::vector<WorkItem> CollectWorkItems(const std::vector<std::filesystem::path>& roots) {
    std::vector<WorkItem> items;
    WalkPaths(roots, [&](WorkItem item) { items.push_back(std::move(item)); });
    return items;
}
