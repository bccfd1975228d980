// The set of identities a walk has reached, in blocks of 64.
#include "identity_set.h"

namespace {

using Block = IdentitySet::Block;
using Device = IdentitySet::Device;

constexpr unsigned kBlockBits = 6;
constexpr std::size_t kFirstSlots = 64;
// Keys are below 2^58, so no block has this one.
constexpr std::uint64_t kFreeBlock = ~std::uint64_t{0};
// The identity with every bit set would read as a free slot here; it is kept
// in a block even when alone.
constexpr std::uint64_t kFreeSingle = ~std::uint64_t{0};

std::uint64_t KeyOf(std::uint64_t identity) { return identity >> kBlockBits; }

std::uint64_t MemberBit(std::uint64_t identity) {
    return std::uint64_t{1} << (identity & ((1u << kBlockBits) - 1));
}

std::size_t SlotOf(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 17) & mask;
}

// At most three quarters full.
bool Full(std::size_t count, std::size_t slots) { return 4 * (count + 1) > 3 * slots; }

bool AddMember(Block& block, std::uint64_t identity) {
    const std::uint64_t member = MemberBit(identity);
    const bool added = !(block.members & member);
    block.members |= member;
    return added;
}

Block* FindBlock(Device& device, std::uint64_t key) {
    const std::size_t mask = device.blocks.size() - 1;
    for (std::size_t at = SlotOf(key, mask);; at = (at + 1) & mask) {
        if (device.blocks[at].key == key) {
            device.lastBlock = at;
            return &device.blocks[at];
        }
        if (device.blocks[at].key == kFreeBlock) return nullptr;
    }
}

void GrowBlocks(Device& device) {
    std::vector<Block> old(2 * device.blocks.size(), Block{kFreeBlock, 0});
    old.swap(device.blocks);
    const std::size_t mask = device.blocks.size() - 1;
    for (const Block& block : old) {
        if (block.key == kFreeBlock) continue;
        std::size_t at = SlotOf(block.key, mask);
        while (device.blocks[at].key != kFreeBlock) at = (at + 1) & mask;
        device.blocks[at] = block;
    }
}

void AddBlock(Device& device, std::uint64_t key, std::uint64_t members) {
    if (Full(device.blockCount, device.blocks.size())) GrowBlocks(device);
    const std::size_t mask = device.blocks.size() - 1;
    std::size_t at = SlotOf(key, mask);
    while (device.blocks[at].key != kFreeBlock) at = (at + 1) & mask;
    device.blocks[at] = {key, members};
    device.lastBlock = at;
    ++device.blockCount;
}

// The slot of the single whose block is `key`, else the free slot where it would go.
std::size_t FindSingle(const Device& device, std::uint64_t key) {
    const std::size_t mask = device.singles.size() - 1;
    std::size_t at = SlotOf(key, mask);
    while (device.singles[at] != kFreeSingle && KeyOf(device.singles[at]) != key)
        at = (at + 1) & mask;
    return at;
}

void GrowSingles(Device& device) {
    std::vector<std::uint64_t> old(2 * device.singles.size(), kFreeSingle);
    old.swap(device.singles);
    const std::size_t mask = device.singles.size() - 1;
    for (const std::uint64_t single : old) {
        if (single == kFreeSingle) continue;
        std::size_t at = SlotOf(KeyOf(single), mask);
        while (device.singles[at] != kFreeSingle) at = (at + 1) & mask;
        device.singles[at] = single;
    }
}

// Frees the slot and moves later entries of its run back into the gap, so
// that every entry stays reachable from its own slot without markers.
void EraseSingle(Device& device, std::size_t at) {
    std::vector<std::uint64_t>& singles = device.singles;
    const std::size_t mask = singles.size() - 1;
    std::size_t gap = at;
    for (std::size_t next = (gap + 1) & mask; singles[next] != kFreeSingle;
         next = (next + 1) & mask) {
        const std::size_t home = SlotOf(KeyOf(singles[next]), mask);
        // It may move if the gap lies on its way from its slot to where it is.
        if (((next - home) & mask) >= ((next - gap) & mask)) {
            singles[gap] = singles[next];
            gap = next;
        }
    }
    singles[gap] = kFreeSingle;
    --device.singleCount;
}

// A block's first member waits alone among the singles; the second makes it a block.
bool InsertOutsideBlocks(Device& device, std::uint64_t identity) {
    const std::uint64_t key = KeyOf(identity);
    const std::size_t at = FindSingle(device, key);
    const std::uint64_t alone = device.singles[at];
    if (alone == kFreeSingle) {
        if (identity == kFreeSingle) {
            AddBlock(device, key, MemberBit(identity));
            return true;
        }
        std::size_t to = at;
        if (Full(device.singleCount, device.singles.size())) {
            GrowSingles(device);
            to = FindSingle(device, key);
        }
        device.singles[to] = identity;
        ++device.singleCount;
        return true;
    }
    if (alone == identity) return false;
    EraseSingle(device, at);
    AddBlock(device, key, MemberBit(identity) | MemberBit(alone));
    return true;
}

} // namespace

bool IdentitySet::Insert(const FileIdentity& identity) {
    for (Device& device : devices_)
        if (device.device == identity.device) {
            // A walk meets a folder's files mostly in the order they were
            // made, so most identities fall in the block of the one before.
            Block& last = device.blocks[device.lastBlock];
            if (last.key == KeyOf(identity.file)) return AddMember(last, identity.file);
            return InsertBeyondLastBlock(device, identity.file);
        }
    return InsertOnNewDevice(identity);
}

bool IdentitySet::InsertBeyondLastBlock(Device& device, std::uint64_t identity) {
    if (Block* block = FindBlock(device, KeyOf(identity))) return AddMember(*block, identity);
    return InsertOutsideBlocks(device, identity);
}

bool IdentitySet::InsertOnNewDevice(const FileIdentity& identity) {
    Device& device = devices_.emplace_back();
    device.device = identity.device;
    device.blocks.assign(kFirstSlots, Block{kFreeBlock, 0});
    device.singles.assign(kFirstSlots, kFreeSingle);
    return InsertOutsideBlocks(device, identity.file);
}
