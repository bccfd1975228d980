// The atoms of the part of an MP4 file that the editor holds, parsed into a
// tree down to the tag values: moov, udta, meta, ilst, each item and its data
// atoms. Every other atom is a leaf, kept as its bytes. Every size is checked
// against its container.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp4_atom.h"

namespace mp4 {

// What a node's children are; Leaf for an atom that is not looked into.
enum class Level : std::uint8_t { Top, Moov, Udta, Meta, Ilst, Item, Leaf };

struct Node {
    Atom atom;                     // the virtual root: offset and size of the bytes held, no header
    Level level = Level::Leaf;
    std::uint32_t prefixBytes = 0; // after the header, before the children: meta's version and flags
    std::uint64_t childrenEnd = 0; // zero bytes may follow the last child, up to the end
    std::vector<Node> children;
    std::int32_t value = -1;       // a data atom of an item: its index among the values
};

// The well-known types of a data atom's value.
inline constexpr std::uint32_t kUtf8Type = 1;
inline constexpr std::uint32_t kUtf16Type = 2; // big-endian, no byte order mark
inline constexpr std::uint32_t kOtherTypeSet = 0xFFFFFFFFu; // a type outside the well-known set

// One data atom of an item.
struct Value {
    std::uint32_t item = 0;     // the item's type: '©nam', 'aART', ...
    std::uint32_t copy = 0;     // the ilst it lies in, counted in file order from 0
    std::uint32_t itemCopy = 0; // which item of its type, over every ilst, from 0
    std::uint32_t record = 0;   // which data atom of its item, from 0
    std::uint32_t type = 0;     // its well-known type, or kOtherTypeSet
    std::uint64_t at = 0;       // its first byte in the file
    std::size_t bytes = 0;
};

struct Tree {
    Node root;
    std::vector<Value> values; // in file order
};

// Parses the `size` bytes at `bytes`, which lie at `start` in the file. With
// `level` Top they are a run of the file's own atoms (a moov among them); with
// Moov they are a run of moov's children (a udta among them). Fails with
// WMED_E_DAMAGED for atoms that do not fill their containers exactly (zero
// bytes fewer than 8 at a container's end excepted), WMED_E_LIMIT past
// kMaxParsedAtoms.
HRESULT ParseTree(const std::uint8_t* bytes, std::size_t size, std::uint64_t start, Level level,
                  Tree* tree);

} // namespace mp4
