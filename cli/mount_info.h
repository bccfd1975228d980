// The mounts that Linux lists in /proc/self/mountinfo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MountEntry {
    std::string point; // relative to the process's root
    std::string type;  // "ext4", "overlay", "fuse.sshfs"...
    // For an overlay: its upper layer and its lower layers, top first, where
    // the options name them with absolute paths (else empty).
    std::string upper;
    std::vector<std::string> lowers;
};

// Each line's mount point (the fifth field), file-system type and, for an
// overlay, its layers, with the kernel's octal escapes (\040 for a space,
// \011, \012, \134) undone. Lines that do not have the fields are left out.
std::vector<MountEntry> MountsOf(std::string_view mountinfo);
