#include "identity_set.h"

namespace {

std::size_t SlotOf(std::uint64_t inode, std::size_t mask) {
    return static_cast<std::size_t>((inode * 0x9E3779B97F4A7C15ULL) >> 17) & mask;
}

} // namespace

bool IdentitySet::Insert(const FileIdentity& identity) {
    for (Device& device : devices_)
        if (device.device == identity.device) return InsertInto(device, identity.file);
    devices_.push_back({identity.device, {}});
    return InsertInto(devices_.back(), identity.file);
}

bool IdentitySet::InsertInto(Device& device, std::uint64_t inode) {
    if (inode == 0) {
        const bool added = !device.hasZero;
        device.hasZero = true;
        return added;
    }
    // At most three quarters full.
    if (4 * (device.count + 1) > 3 * device.slots.size()) Grow(device);
    const std::size_t mask = device.slots.size() - 1;
    for (std::size_t at = SlotOf(inode, mask);; at = (at + 1) & mask) {
        if (device.slots[at] == inode) return false;
        if (device.slots[at] == 0) {
            device.slots[at] = inode;
            ++device.count;
            return true;
        }
    }
}

void IdentitySet::Grow(Device& device) {
    std::vector<std::uint64_t> old;
    old.swap(device.slots);
    device.slots.assign(old.empty() ? 1024 : 2 * old.size(), 0);
    const std::size_t mask = device.slots.size() - 1;
    for (const std::uint64_t inode : old) {
        if (inode == 0) continue;
        std::size_t at = SlotOf(inode, mask);
        while (device.slots[at] != 0) at = (at + 1) & mask;
        device.slots[at] = inode;
    }
}
