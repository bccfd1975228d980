// Rendering the held bytes with new values, and giving a change of size to a
// free atom.
#include "mp4_render.h"

#include <algorithm>

namespace mp4 {

namespace {

class Renderer {
public:
    explicit Renderer(const RenderInput& input, Bytes* out) : in_(input), out_(*out) {}

    Fit Run() {
        Mark(in_.tree->root);
        const Node& root = in_.tree->root;
        if (!RenderChildren(root)) return Fit::TooLarge;
        if (out_.size() != root.atom.size) return Fit::Resized;
        KeepFreeBytes(root);
        return Fit::SameLength;
    }

private:
    // Where a free atom that changed lies over what was free before, it keeps
    // the bytes the file has there, so that the save writes no more than it
    // must; the rest of it is zero.
    void KeepFreeBytes(const Node& node) {
        for (const Node& child : node.children) {
            if (child.level == Level::Leaf && IsFree(child.atom.type)) {
                const std::uint64_t root = in_.tree->root.atom.offset;
                const std::uint64_t from = child.atom.body() - root, to = child.atom.end() - root;
                for (const auto& [begin, end] : generated_) {
                    const std::uint64_t a = std::max<std::uint64_t>(begin, from);
                    const std::uint64_t b = std::min<std::uint64_t>(end, to);
                    if (a < b) std::copy(in_.bytes + a, in_.bytes + b, out_.begin() + static_cast<std::ptrdiff_t>(a));
                }
            }
            KeepFreeBytes(child);
        }
    }

    const std::uint8_t* Original(const Node& node) const {
        return in_.bytes + (node.atom.offset - in_.tree->root.atom.offset);
    }
    void Copy(const Node& node, std::uint64_t from, std::uint64_t to) {
        const std::uint8_t* base = Original(node) - node.atom.offset;
        out_.insert(out_.end(), base + from, base + to);
    }

    // Whether a node holds a value that changes; kept for every node by its
    // place in a walk of the tree.
    bool Mark(const Node& node) {
        bool touched = false;
        if (node.value >= 0) {
            const Bytes* now = (*in_.values)[static_cast<std::size_t>(node.value)];
            touched = now != nullptr;
        }
        const std::size_t self = touched_.size();
        touched_.push_back(false);
        for (const Node& child : node.children) touched |= Mark(child);
        touched_[self] = touched;
        return touched;
    }
    bool Touched() { return touched_[next_]; }

    bool RenderNode(const Node& node) {
        if (!touched_[next_]) {
            next_ += Count(node);
            Copy(node, node.atom.offset, node.atom.end());
            return true;
        }
        ++next_;
        const std::size_t start = out_.size();
        out_.resize(start + node.atom.headerBytes);
        if (node.value >= 0) {
            const Bytes& now = *(*in_.values)[static_cast<std::size_t>(node.value)];
            Copy(node, node.atom.body(), node.atom.body() + 8); // type and locale
            out_.insert(out_.end(), now.begin(), now.end());
        } else {
            Copy(node, node.atom.body(), node.atom.body() + node.prefixBytes);
            if (!RenderChildren(node)) return false;
            Copy(node, node.childrenEnd, node.atom.end());
        }
        Atom atom = node.atom;
        atom.size = out_.size() - start;
        return WriteAtomHeader(atom, out_.data() + start);
    }

    // The nodes of a subtree, itself included.
    static std::size_t Count(const Node& node) {
        std::size_t count = 1;
        for (const Node& child : node.children) count += Count(child);
        return count;
    }

    bool CanAbsorb(const Node& node) const {
        switch (node.level) {
        case Level::Meta:
        case Level::Udta:
            return true;
        case Level::Moov: // moov itself, not the virtual root of some of its children
            return &node != &in_.tree->root;
        case Level::Top:
            return &node == &in_.tree->root;
        default:
            return false;
        }
    }

    bool RenderChildren(const Node& node) {
        const std::size_t count = node.children.size();
        std::vector<std::size_t> starts(count + 1);
        std::size_t first = count, last = 0;
        for (std::size_t i = 0; i < count; ++i) {
            starts[i] = out_.size();
            if (Touched()) {
                first = std::min(first, i);
                last = i;
            }
            if (!RenderNode(node.children[i])) return false;
        }
        starts[count] = out_.size();
        if (first == count || !CanAbsorb(node)) return true;
        const std::uint64_t oldBytes = node.childrenEnd - node.children.front().atom.offset;
        const std::int64_t change = static_cast<std::int64_t>(starts[count] - starts[0]) -
                                    static_cast<std::int64_t>(oldBytes);
        if (change == 0) return true;

        // A free atom beside the changed ones, else a new one after them,
        // else the nearest other free atom.
        auto fits = [&](std::size_t i) {
            const Node& child = node.children[i];
            if (child.level != Level::Leaf || !IsFree(child.atom.type)) return false;
            const std::int64_t size = static_cast<std::int64_t>(child.atom.size) - change;
            return size == 0 || size >= static_cast<std::int64_t>(child.atom.headerBytes);
        };
        std::size_t chosen = count;
        if (last + 1 < count && fits(last + 1)) chosen = last + 1;
        else if (first > 0 && fits(first - 1)) chosen = first - 1;
        if (chosen == count && change <= -8) {
            Atom atom;
            atom.type = kFree;
            atom.headerBytes = 8;
            atom.size = static_cast<std::uint64_t>(-change);
            Bytes free(atom.size, 0);
            WriteAtomHeader(atom, free.data());
            Shift(starts[last + 1], static_cast<std::int64_t>(atom.size));
            out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(starts[last + 1]), free.begin(), free.end());
            Generated(starts[last + 1], atom);
            return true;
        }
        for (std::size_t distance = 1; chosen == count && distance < count; ++distance) {
            if (last + distance < count && fits(last + distance)) chosen = last + distance;
            else if (first >= distance && fits(first - distance)) chosen = first - distance;
        }
        if (chosen == count) return true; // the change goes to the container
        Atom atom = node.children[chosen].atom;
        atom.size = static_cast<std::uint64_t>(static_cast<std::int64_t>(atom.size) - change);
        Bytes free(atom.size, 0);
        if (atom.size != 0 && !WriteAtomHeader(atom, free.data())) return false;
        Shift(starts[chosen + 1], static_cast<std::int64_t>(atom.size) -
                                      static_cast<std::int64_t>(starts[chosen + 1] - starts[chosen]));
        const auto at = out_.begin() + static_cast<std::ptrdiff_t>(starts[chosen]);
        out_.erase(at, out_.begin() + static_cast<std::ptrdiff_t>(starts[chosen + 1]));
        out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(starts[chosen]), free.begin(), free.end());
        if (atom.size != 0) Generated(starts[chosen], atom);
        return true;
    }

    // A free atom made at `at` in the output.
    void Generated(std::size_t at, const Atom& atom) {
        generated_.emplace_back(at + atom.headerBytes, at + atom.size);
    }
    // The free atoms made at or after `at` in the output move by `change`.
    void Shift(std::size_t at, std::int64_t change) {
        for (auto& [begin, end] : generated_)
            if (begin >= at) {
                begin = static_cast<std::size_t>(static_cast<std::int64_t>(begin) + change);
                end = static_cast<std::size_t>(static_cast<std::int64_t>(end) + change);
            }
    }

    const RenderInput& in_;
    Bytes& out_;
    std::vector<bool> touched_; // by node, in the order of a walk
    std::vector<std::pair<std::size_t, std::size_t>> generated_; // free atoms' bodies made, in the output
    std::size_t next_ = 1;      // the next node that RenderNode meets (0 is the root)
};

} // namespace

Fit Render(const RenderInput& input, Bytes* out) {
    out->clear();
    out->reserve(static_cast<std::size_t>(input.tree->root.atom.size));
    return Renderer(input, out).Run();
}

} // namespace mp4
