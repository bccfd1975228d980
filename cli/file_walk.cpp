#include "file_walk.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string_view>
#include <type_traits>

#include "identity_set.h"
#include "look_ahead.h"

namespace {

class Walk {
public:
    explicit Walk(WalkSink& sink) : sink_(sink) {}

    void AddRoot(const std::filesystem::path& root) {
        path_ = root.native();
        FileIdentity identity;
        switch (LookUp(path_.c_str(), &identity)) {
        case PathKind::Missing:
            sink_.Found({path_, ItemOrigin::Named, "no such file or folder"});
            break;
        case PathKind::Folder:
            AddFolder(&identity, 0);
            break;
        case PathKind::File:
        case PathKind::Special:
            AddFile(ItemOrigin::Named, &identity);
            break;
        case PathKind::Unknown:
            AddFile(ItemOrigin::Named, nullptr);
            break;
        }
    }

private:
    WalkSink& sink_;
    IdentitySet seenFiles_;
    IdentitySet seenFolders_;
    NativeString path_;                  // the path at hand, grown and cut back
    std::deque<FolderListing> listings_; // one for each depth, reused (a deque keeps them in place)
    LookAhead lookAhead_;

    // `identity` is null for a path that cannot be looked at: such a file
    // cannot be found again, and the pass reports it.
    void AddFile(ItemOrigin origin, const FileIdentity* identity) {
        if (identity && !seenFiles_.Insert(*identity)) return;
        sink_.Found({path_, origin});
    }

    // The file at path_, found in a folder on `device` (null if unknown).
    void AddListedFile(const FolderEntry& entry, const std::uint64_t* device) {
        FileIdentity identity;
        if (entry.inodeKnown && device) {
            if (sink_.Ahead() && lookAhead_.Wanted()) {
                const auto start = std::chrono::steady_clock::now();
                LookUp(path_.c_str(), &identity);
                lookAhead_.Took(std::chrono::steady_clock::now() - start);
            }
            identity = {*device, entry.inode};
            AddFile(ItemOrigin::Found, &identity);
            return;
        }
        AddFile(ItemOrigin::Found,
                LookUp(path_.c_str(), &identity) == PathKind::File ? &identity : nullptr);
    }

    // The folder at path_.
    void AddFolder(const FileIdentity* identity, std::size_t depth) {
        // A folder reached again (named twice, or through a bind mount) adds nothing.
        if (identity && !seenFolders_.Insert(*identity)) return;
        if (listings_.size() <= depth) listings_.resize(depth + 1);
        FolderListing& listing = listings_[depth];
        if (!ListFolder(path_.c_str(), &listing)) {
            sink_.Found({path_, ItemOrigin::Found, "cannot be read"});
            sink_.FolderDone();
            return;
        }
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [&](const FolderEntry& a, const FolderEntry& b) {
                      return listing.Name(a) < listing.Name(b);
                  });

        const std::uint64_t device = identity ? identity->device : 0;
        const std::size_t folderLength = path_.size();
        for (const FolderEntry& entry : listing.entries) {
            if (sink_.Stopped()) break;
            const NativeView name = listing.Name(entry);
            path_.resize(folderLength);
            AppendEntryName(&path_, name);
            FileIdentity found;
            switch (entry.type) {
            case EntryType::Link:
                // A link counts when it names a regular file; links to
                // folders are not followed.
                if (HasMediaExtension(name) && LookUp(path_.c_str(), &found) == PathKind::File)
                    AddFile(ItemOrigin::Found, &found);
                break;
            case EntryType::Folder:
                AddFolder(LookUp(path_.c_str(), &found) == PathKind::Folder ? &found : nullptr,
                          depth + 1);
                break;
            case EntryType::File:
                if (HasMediaExtension(name)) AddListedFile(entry, identity ? &device : nullptr);
                break;
            case EntryType::Other:
                break;
            }
        }
        path_.resize(folderLength);
        sink_.FolderDone();
    }
};

} // namespace

bool HasMediaExtension(NativeView name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    char extension[4] = {};
    for (int i = 0; i < 3; ++i) {
        const auto unit = static_cast<std::make_unsigned_t<NativeChar>>(name[name.size() - 3 + i]);
        if (unit > 0x7F) return false;
        const char letter = static_cast<char>(unit);
        extension[i] = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
    }
    const std::string_view text(extension, 3);
    return text == "wma" || text == "wmv" || text == "asf";
}

void WalkPaths(const std::vector<std::filesystem::path>& roots, WalkSink& sink) {
    Walk walk(sink);
    for (const auto& root : roots) {
        if (sink.Stopped()) break;
        walk.AddRoot(root);
    }
}
