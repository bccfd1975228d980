// The files and folders a walk has reached, by identity, exactly. On each
// device an identity belongs to a block of 64 (the identity shifted right by
// 6). A block with two or more members is one 16-byte slot, its key and a
// mask of its members; a block with one member is that identity, 8 bytes, in
// a second table. File systems number the files made together in runs (ext4
// within a block group, tmpfs and btrfs one after another, XFS in chunks of
// 64), so a library costs well under a byte a file; scattered identities
// (NTFS's file index holds a sequence number in its top 16 bits, which often
// differs between neighbours on a volume in use) cost 8 bytes each, as a flat
// set of identities would. Both tables are at most 3/4 full and double; there
// is no allocation per entry. Measured (bench/cli/FIGURES.md, "Peak memory
// against the number of files"): tarnwick-fold -q -n peaks at 3.5-3.8 MiB for
// 10,000, 50,000 and 200,000 files at -j 1 and -j 8, where a flat set of
// 8-byte slots took 3.8, 5.0 and 9.5 MiB; an insert in a walk's order costs
// 31 instructions, against 132.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system.h"

class IdentitySet {
public:
    // Adds the identity; false if it was there already.
    bool Insert(const FileIdentity& identity);

    // One device's tables; only identity_set.cpp looks inside.
    struct Block {
        std::uint64_t key;
        std::uint64_t members; // bit n: the identity key * 64 + n
    };
    struct Device {
        std::uint64_t device;
        std::vector<Block> blocks;          // a free slot's key is one no identity has
        std::size_t blockCount = 0;
        std::size_t lastBlock = 0;          // where the last look-up found a block
        std::vector<std::uint64_t> singles; // hashed by their block's key
        std::size_t singleCount = 0;
    };

private:
    std::vector<Device> devices_; // a walk rarely meets more than a few

    static bool InsertBeyondLastBlock(Device& device, std::uint64_t identity);
    bool InsertOnNewDevice(const FileIdentity& identity);
};
