// Parsing the held bytes into the tree of atoms down to the tag values.
#include "mp4_tree.h"

#include <utility>

#include "metadata_editor.h"
#include "mp4_limits.h"

namespace mp4 {

namespace {

struct Parser {
    const std::uint8_t* bytes;
    std::size_t size;
    std::uint64_t start;
    Tree* tree;
    std::size_t atoms = 0;
    std::uint32_t ilsts = 0;
    std::uint32_t item = 0; // the item whose data atoms are being read
    std::uint32_t itemCopy = 0, record = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> itemCounts{}; // by type: how many so far

    const std::uint8_t* At(std::uint64_t offset) const { return bytes + (offset - start); }
    std::size_t Have(std::uint64_t offset) const { return static_cast<std::size_t>(start + size - offset); }

    // What the children of an atom of `type` are, under a parent whose
    // children are at `level`.
    static Level ChildLevel(Level level, std::uint32_t type) {
        switch (level) {
        case Level::Top: return type == kMoov ? Level::Moov : Level::Leaf;
        case Level::Moov: return type == kUdta ? Level::Udta : Level::Leaf;
        case Level::Udta: return type == kMeta ? Level::Meta : Level::Leaf;
        case Level::Meta: return type == kIlst ? Level::Ilst : Level::Leaf;
        case Level::Ilst: return IsFree(type) ? Level::Leaf : Level::Item;
        default: return Level::Leaf;
        }
    }

    // Reads the children of `node` from `from` to its end.
    HRESULT Children(Node* node, std::uint64_t from, bool topLevel) {
        const std::uint64_t end = node->atom.end();
        std::uint64_t at = from;
        while (at < end) {
            Atom atom;
            const AtomRead read = ReadAtomHeader(At(at), Have(at), at, end - at, topLevel, &atom);
            if (read == AtomRead::Damaged) return WMED_E_DAMAGED;
            if (read == AtomRead::End) break;
            if (++atoms > kMaxParsedAtoms) return WMED_E_LIMIT;
            node->children.emplace_back();
            Node& child = node->children.back();
            child.atom = atom;
            child.level = ChildLevel(node->level, atom.type);
            const HRESULT hr = Open(&child, node->level);
            if (FAILED(hr)) return hr;
            at = atom.end();
        }
        node->childrenEnd = at;
        return S_OK;
    }

    // Looks into `node`, a child of a node at `parentLevel`.
    HRESULT Open(Node* node, Level parentLevel) {
        const Atom& atom = node->atom;
        if (parentLevel == Level::Item && atom.type == kData) return DataValue(node);
        if (node->level == Level::Leaf) return S_OK;
        std::uint64_t body = atom.body();
        if (node->level == Level::Meta) {
            // A full atom (version and flags, all 0) as the format has it, or
            // an atom of children alone, as some writers make it.
            bytes::ByteCursor cursor(At(body), static_cast<std::size_t>(atom.end() - body));
            if (Be32At(cursor, 0) == 0) node->prefixBytes = 4;
            else if (Be32At(cursor, 4) != kHdlr) return WMED_E_DAMAGED;
            if (!cursor.ok()) return WMED_E_DAMAGED;
            body += node->prefixBytes;
        }
        if (node->level == Level::Ilst) ++ilsts;
        if (node->level == Level::Item) {
            item = atom.type;
            record = 0;
            itemCopy = CountItem(item);
        }
        return Children(node, body, false);
    }

    // How many items of `type` came before this one.
    std::uint32_t CountItem(std::uint32_t type) {
        for (auto& [seen, count] : itemCounts)
            if (seen == type) return count++;
        itemCounts.emplace_back(type, 1);
        return 0;
    }

    HRESULT DataValue(Node* node) {
        const Atom& atom = node->atom;
        // The type (a type set and three bytes), the locale, then the value.
        if (atom.size - atom.headerBytes < 8) return WMED_E_DAMAGED;
        const std::uint8_t* indicator = At(atom.body());
        Value value;
        value.item = item;
        value.copy = ilsts - 1;
        value.itemCopy = itemCopy;
        value.record = record++;
        value.type = indicator[0] == 0 ? LoadBe32(indicator) : kOtherTypeSet;
        value.at = atom.body() + 8;
        value.bytes = static_cast<std::size_t>(atom.end() - value.at);
        node->value = static_cast<std::int32_t>(tree->values.size());
        tree->values.push_back(value);
        return S_OK;
    }
};

} // namespace

HRESULT ParseTree(const std::uint8_t* bytes, std::size_t size, std::uint64_t start, Level level,
                  Tree* tree) {
    tree->values.clear();
    tree->root = Node();
    tree->root.atom.offset = start;
    tree->root.atom.size = size;
    tree->root.level = level;
    Parser parser{bytes, size, start, tree};
    return parser.Children(&tree->root, start, level == Level::Top);
}

} // namespace mp4
