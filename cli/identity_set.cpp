#include "identity_set.h"

namespace {

constexpr unsigned kBlockBits = 6;
constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kNone = ~std::size_t{0};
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

std::size_t GrownSize(std::size_t slots) { return slots == 0 ? kFirstSlots : 2 * slots; }

} // namespace

bool IdentitySet::Insert(const FileIdentity& identity) {
    for (Device& device : devices_)
        if (device.device == identity.device) return InsertInto(device, identity.file);
    devices_.emplace_back().device = identity.device;
    return InsertInto(devices_.back(), identity.file);
}

bool IdentitySet::InsertInto(Device& device, std::uint64_t identity) {
    const std::uint64_t key = KeyOf(identity);
    const std::uint64_t member = MemberBit(identity);
    if (Block* block = FindBlock(device, key)) {
        if (block->members & member) return false;
        block->members |= member;
        return true;
    }
    // A block's first member waits alone among the singles; the second makes it a block.
    const std::size_t at = FindSingle(device, key);
    if (at == kNone) {
        if (identity == kFreeSingle)
            AddBlock(device, key, member);
        else
            AddSingle(device, identity);
        return true;
    }
    const std::uint64_t alone = device.singles[at];
    if (alone == identity) return false;
    EraseSingle(device, at);
    AddBlock(device, key, member | MemberBit(alone));
    return true;
}

IdentitySet::Block* IdentitySet::FindBlock(Device& device, std::uint64_t key) {
    if (device.blocks.empty()) return nullptr;
    // A walk meets a folder's files mostly in the order they were made.
    if (device.blocks[device.lastBlock].key == key) return &device.blocks[device.lastBlock];
    const std::size_t mask = device.blocks.size() - 1;
    for (std::size_t at = SlotOf(key, mask);; at = (at + 1) & mask) {
        if (device.blocks[at].key == key) {
            device.lastBlock = at;
            return &device.blocks[at];
        }
        if (device.blocks[at].key == kFreeBlock) return nullptr;
    }
}

void IdentitySet::AddBlock(Device& device, std::uint64_t key, std::uint64_t members) {
    if (Full(device.blockCount, device.blocks.size())) {
        std::vector<Block> old(GrownSize(device.blocks.size()), Block{kFreeBlock, 0});
        old.swap(device.blocks);
        const std::size_t mask = device.blocks.size() - 1;
        for (const Block& block : old) {
            if (block.key == kFreeBlock) continue;
            std::size_t at = SlotOf(block.key, mask);
            while (device.blocks[at].key != kFreeBlock) at = (at + 1) & mask;
            device.blocks[at] = block;
        }
    }
    const std::size_t mask = device.blocks.size() - 1;
    std::size_t at = SlotOf(key, mask);
    while (device.blocks[at].key != kFreeBlock) at = (at + 1) & mask;
    device.blocks[at] = {key, members};
    device.lastBlock = at;
    ++device.blockCount;
}

// The slot of the single whose block is `key`, or kNone.
std::size_t IdentitySet::FindSingle(const Device& device, std::uint64_t key) {
    if (device.singles.empty()) return kNone;
    const std::size_t mask = device.singles.size() - 1;
    for (std::size_t at = SlotOf(key, mask);; at = (at + 1) & mask) {
        const std::uint64_t there = device.singles[at];
        if (there == kFreeSingle) return kNone;
        if (KeyOf(there) == key) return at;
    }
}

void IdentitySet::AddSingle(Device& device, std::uint64_t identity) {
    if (Full(device.singleCount, device.singles.size())) {
        std::vector<std::uint64_t> old(GrownSize(device.singles.size()), kFreeSingle);
        old.swap(device.singles);
        const std::size_t mask = device.singles.size() - 1;
        for (const std::uint64_t single : old) {
            if (single == kFreeSingle) continue;
            std::size_t at = SlotOf(KeyOf(single), mask);
            while (device.singles[at] != kFreeSingle) at = (at + 1) & mask;
            device.singles[at] = single;
        }
    }
    const std::size_t mask = device.singles.size() - 1;
    std::size_t at = SlotOf(KeyOf(identity), mask);
    while (device.singles[at] != kFreeSingle) at = (at + 1) & mask;
    device.singles[at] = identity;
    ++device.singleCount;
}

// Frees the slot and moves later entries of its run back into the gap, so
// that every entry stays reachable from its own slot without markers.
void IdentitySet::EraseSingle(Device& device, std::size_t at) {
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
