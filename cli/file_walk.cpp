// The walk from the command line's paths to the ordered files, each once.
#include "file_walk.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "identity_set.h"
#include "look_ahead.h"

namespace {

// The name of a link that leads nowhere, or into a loop, found in a walk.
const char* BrokenLinkReason(PathKind kind, int cause) {
    return kind == PathKind::Missing ? "symbolic link to nothing" : CannotReadReason(cause);
}

class Walk {
public:
    explicit Walk(WalkSink& sink) : sink_(sink) {
        for (Mount& mount : Mounts()) {
            const std::size_t slash = mount.point.find_last_of('/');
            if (slash == NativeString::npos) continue;
            mountParents_.insert(mount.point.substr(0, slash == 0 ? 1 : slash));
            if (mount.overlay && (!mount.upper.empty() || !mount.lowers.empty()))
                overlays_.push_back(std::move(mount));
        }
    }

    void AddRoot(const std::filesystem::path& root) {
        path_ = root.native();
        FileIdentity identity;
        int cause = 0;
        switch (LookUp(path_.c_str(), &identity, &cause)) {
        case PathKind::Missing:
            sink_.Found({path_, ItemOrigin::Named, "no such file or folder"});
            break;
        case PathKind::Folder:
            rootLength_ = path_.size();
            resolvedRoot_ = mountParents_.empty() ? NativeString() : ResolvedPath(path_.c_str());
            AddFolder(&identity, 0);
            break;
        case PathKind::File:
            if (!overlays_.empty()) {
                // A file of an overlay is known by the layer's file it is.
                const NativeString resolved = ResolvedPath(path_.c_str());
                const std::size_t slash = resolved.find_last_of('/');
                const Mount* overlay = slash == NativeString::npos ? nullptr : OverlayOf(resolved);
                if (overlay) {
                    const NativeView folder = NativeView(resolved).substr(0, slash);
                    AddOverlayFile(ItemOrigin::Named, *overlay, BelowPoint(folder, *overlay),
                                   NativeView(resolved).substr(slash + 1));
                    break;
                }
            }
            AddFile(ItemOrigin::Named, &identity);
            break;
        case PathKind::Special:
            AddFile(ItemOrigin::Named, &identity);
            break;
        case PathKind::Unknown:
            sink_.Found({path_, ItemOrigin::Named, CannotReadReason(cause)});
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
    // The folders that something is mounted in, and the root folder at hand
    // as path_ begins with it and resolved.
    std::unordered_set<NativeString> mountParents_;
    std::size_t rootLength_ = 0;
    NativeString resolvedRoot_;
    NativeString scratch_;
    // The overlays whose layers their options name (see AddOverlayFile).
    std::vector<Mount> overlays_;
    NativeString layerPath_;

    // `identity` is null for a path that cannot be looked at: such a file
    // cannot be found again, and the pass reports it.
    void AddFile(ItemOrigin origin, const FileIdentity* identity) {
        if (identity && !seenFiles_.Insert(*identity)) return;
        sink_.Found({path_, origin});
    }

    // The regular file at path_, by a look-up of the file itself.
    void AddLookedUpFile() {
        FileIdentity identity;
        AddFile(ItemOrigin::Found,
                LookUp(path_.c_str(), &identity) == PathKind::File ? &identity : nullptr);
    }

    // The file at path_, found in a folder on `device` (null if unknown),
    // whose listing's numbers are the files' own when `trusted`.
    void AddListedFile(const FolderEntry& entry, const std::uint64_t* device, bool trusted) {
        if (!entry.inodeKnown || !device || !trusted) return AddLookedUpFile();
        if (sink_.Ahead() && lookAhead_.Wanted()) {
            FileIdentity ahead;
            const auto start = std::chrono::steady_clock::now();
            LookUp(path_.c_str(), &ahead);
            lookAhead_.Took(std::chrono::steady_clock::now() - start);
        }
        const FileIdentity listed = {*device, entry.inode};
        if (seenFiles_.Insert(listed)) {
            sink_.Found({path_, ItemOrigin::Found});
            return;
        }
        // A number met before: a hard link of a file already taken, or a
        // number that is not this file's. The file itself decides; when in
        // doubt, it is processed.
        FileIdentity own;
        const PathKind kind = LookUp(path_.c_str(), &own);
        if (kind == PathKind::File && own == listed) return;
        AddFile(ItemOrigin::Found, kind == PathKind::File ? &own : nullptr);
    }

    // The folder at path_ as an absolute path without links, into scratch_;
    // false if the root could not be resolved.
    bool ResolveFolder() {
        if (resolvedRoot_.empty()) return false;
        scratch_ = resolvedRoot_;
        const NativeView rest = NativeView(path_).substr(rootLength_);
        if (!rest.empty() && rest.front() != '/' && scratch_.back() != '/') scratch_.push_back('/');
        scratch_.append(rest);
        while (scratch_.size() > 1 && scratch_.back() == '/') scratch_.pop_back();
        return true;
    }

    // True if something is mounted in the folder at path_ (resolved into
    // scratch_ when there are mounts).
    bool HoldsMounts() {
        if (mountParents_.empty()) return false;
        if (!ResolveFolder()) return true; // the root could not be resolved: look every file up
        return mountParents_.count(scratch_) != 0;
    }

    // The overlay whose mount point is the longest start of `path`, or null.
    const Mount* OverlayOf(NativeView path) const {
        const Mount* found = nullptr;
        for (const Mount& overlay : overlays_) {
            const NativeView point = overlay.point;
            const bool inside = path.starts_with(point) &&
                                (path.size() == point.size() || point.size() == 1 ||
                                 path[point.size()] == '/');
            if (inside && (!found || point.size() > found->point.size())) found = &overlay;
        }
        return found;
    }

    // The part of `path` (inside the overlay) below its mount point: "" or "/a/b".
    static NativeView BelowPoint(NativeView path, const Mount& overlay) {
        return overlay.point.size() == 1 ? path : path.substr(std::min(path.size(), overlay.point.size()));
    }

    // The file at path_ in an overlay, `folder` below its mount point
    // ("" or "/a/b"). An overlay gives its files devices of its own, but a
    // save through it writes the upper layer's file (a lower one's is first
    // copied up), which may be reached by its own path too: the identity is
    // that of the layer's file the name stands for (the upper layer's, else
    // the first lower layer's that has it), if it is the one the overlay
    // shows (the same size, modification time and inode number), else the
    // overlay's own.
    void AddOverlayFile(ItemOrigin origin, const Mount& overlay, NativeView folder,
                        NativeView name) {
        FileFacts shown;
        if (!LookUpRegularFile(path_.c_str(), &shown)) {
            FileIdentity identity;
            AddFile(origin, LookUp(path_.c_str(), &identity) == PathKind::File ? &identity : nullptr);
            return;
        }
        FileIdentity identity = shown.identity;
        const auto tryLayer = [&](const NativeString& layer) {
            if (layer.empty()) return false;
            layerPath_ = layer;
            layerPath_.append(folder);
            AppendEntryName(&layerPath_, name);
            FileFacts real;
            if (!LookUpRegularFile(layerPath_.c_str(), &real)) return false;
            if (real.size == shown.size && real.modified == shown.modified &&
                (real.identity.file & 0xFFFFFFFFu) == (shown.identity.file & 0xFFFFFFFFu))
                identity = real.identity;
            return true;
        };
        if (!tryLayer(overlay.upper))
            for (const NativeString& lower : overlay.lowers)
                if (tryLayer(lower)) break;
        AddFile(origin, &identity);
    }

    // The folder at path_.
    void AddFolder(const FileIdentity* identity, std::size_t depth) {
        // A folder reached again (named twice, or through a bind mount) adds nothing.
        if (identity && !seenFolders_.Insert(*identity)) return;
        if (listings_.size() <= depth) listings_.resize(depth + 1);
        FolderListing& listing = listings_[depth];
        int cause = 0;
        if (!ListFolder(path_.c_str(), &listing, &cause)) {
            sink_.Found({path_, ItemOrigin::Found, CannotReadReason(cause)});
            sink_.FolderDone();
            return;
        }
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [&](const FolderEntry& a, const FolderEntry& b) {
                      return listing.Name(a) < listing.Name(b);
                  });

        const std::uint64_t device = identity ? identity->device : 0;
        // A file mounted over an entry is not the file that the listing numbers.
        const bool trusted = listing.inodesTrusted && !HoldsMounts();
        // In an overlay, the folder below its mount point.
        const Mount* overlay = nullptr;
        NativeString overlayFolder;
        if (listing.onOverlay && !overlays_.empty() && ResolveFolder()) {
            overlay = OverlayOf(scratch_);
            if (overlay) overlayFolder = BelowPoint(scratch_, *overlay);
        }
        const std::size_t folderLength = path_.size();
        for (const FolderEntry& entry : listing.entries) {
            if (sink_.Stopped()) break;
            const NativeView name = listing.Name(entry);
            path_.resize(folderLength);
            AppendEntryName(&path_, name);
            FileIdentity found;
            switch (entry.type) {
            case EntryType::Link: {
                // A link counts when it names a regular file; links to
                // folders are not followed. One that leads nowhere is said.
                if (!HasMediaExtension(name)) break;
                int linkCause = 0;
                const PathKind kind = LookUp(path_.c_str(), &found, &linkCause);
                if (kind == PathKind::File)
                    AddFile(ItemOrigin::Found, &found);
                else if (kind == PathKind::Missing || kind == PathKind::Unknown)
                    sink_.Found({path_, ItemOrigin::Found, BrokenLinkReason(kind, linkCause), true});
                break;
            }
            case EntryType::Folder:
                AddFolder(LookUp(path_.c_str(), &found) == PathKind::Folder ? &found : nullptr,
                          depth + 1);
                break;
            case EntryType::File:
                if (!HasMediaExtension(name)) break;
                if (overlay)
                    AddOverlayFile(ItemOrigin::Found, *overlay, overlayFolder, name);
                else
                    AddListedFile(entry, identity ? &device : nullptr, trusted);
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

namespace {

// The extension after the last dot, in ASCII lower case, if it is ASCII and
// at most `most` letters long; empty otherwise.
std::string LowerExtension(NativeView name, std::size_t most) {
    const std::size_t dot = name.find_last_of(static_cast<NativeChar>('.'));
    if (dot == NativeView::npos || name.size() - dot - 1 > most) return {};
    std::string extension;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const auto unit = static_cast<std::make_unsigned_t<NativeChar>>(name[i]);
        if (unit > 0x7F) return {};
        const char letter = static_cast<char>(unit);
        extension += letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    }
    return extension;
}

} // namespace

bool HasMediaExtension(NativeView name) {
    const std::string extension = LowerExtension(name, 4);
    for (const char* folded : {"wma", "wmv", "asf", "mp3", "flac", "ogg", "oga", "opus", "m4a", "m4b", "mp4"})
        if (extension == folded) return true;
    return false;
}

void WalkPaths(const std::vector<std::filesystem::path>& roots, WalkSink& sink) {
    Walk walk(sink);
    for (const auto& root : roots) {
        if (sink.Stopped()) break;
        walk.AddRoot(root);
    }
}
