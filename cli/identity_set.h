// The files and folders a walk has reached, by identity: a flat hash set of
// inode numbers for each device, 8 bytes a slot and no allocation per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform.h"

class IdentitySet {
public:
    // Adds the identity; false if it was there already.
    bool Insert(const FileIdentity& identity);

private:
    struct Device {
        std::uint64_t device;
        std::vector<std::uint64_t> slots; // 0 is a free slot; inode 0 is kept apart
        std::size_t count = 0;
        bool hasZero = false;
    };
    std::vector<Device> devices_; // a walk rarely meets more than a few

    static bool InsertInto(Device& device, std::uint64_t inode);
    static void Grow(Device& device);
};
