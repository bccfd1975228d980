// Laying out FLAC's metadata blocks again around a changed comment.
#include "flac_layout.h"

#include "metadata_editor.h"

namespace flac {

namespace {

// A block of the new layout: its type, and its body as bytes of the old head
// (`from`), the new comment, or zeros.
struct NewBlock {
    std::uint8_t type;
    const std::uint8_t* from; // null: `size` zero bytes
    std::size_t size;
};

bool FitsBlock(std::int64_t size) { return size >= 0 && size <= kMaxBlockBody; }

// The index of the PADDING block that can take `delta` more bytes (or give
// -delta): the nearest after `comment`, else the nearest before it; or -1.
long PaddingFor(const Metadata& metadata, std::int64_t delta) {
    const auto takes = [&](std::size_t i) {
        const Block& block = metadata.blocks[i];
        return block.type == kPadding && FitsBlock(static_cast<std::int64_t>(block.body) + delta);
    };
    for (std::size_t i = metadata.comment + 1; i < metadata.blocks.size(); ++i)
        if (takes(i)) return static_cast<long>(i);
    for (std::size_t i = metadata.comment; i-- > 0;)
        if (takes(i)) return static_cast<long>(i);
    return -1;
}

} // namespace

HRESULT RebuildMetadata(const std::vector<std::uint8_t>& head, const Metadata& metadata,
                        const std::vector<std::uint8_t>& comment,
                        std::vector<std::uint8_t>* newHead) {
    if (comment.size() > kMaxBlockBody) return WMED_E_VALUE_TOO_LARGE;
    const Block& old = metadata.blocks[metadata.comment];
    // What the padding must take: positive when the comment shrank.
    const std::int64_t delta =
        static_cast<std::int64_t>(old.body) - static_cast<std::int64_t>(comment.size());

    std::vector<NewBlock> blocks;
    for (const Block& block : metadata.blocks)
        blocks.push_back({block.type, head.data() + block.at + kBlockHeaderBytes, block.body});
    blocks[metadata.comment] = {kVorbisComment, comment.data(), comment.size()};
    if (delta != 0) {
        const long padding = PaddingFor(metadata, delta);
        if (padding >= 0) {
            NewBlock& grown = blocks[static_cast<std::size_t>(padding)];
            grown.size = static_cast<std::size_t>(static_cast<std::int64_t>(grown.size) + delta);
            grown.from = nullptr;
        } else if (delta >= static_cast<std::int64_t>(kBlockHeaderBytes)) {
            blocks.insert(blocks.begin() + static_cast<long>(metadata.comment) + 1,
                          NewBlock{kPadding, nullptr,
                                   static_cast<std::size_t>(delta) - kBlockHeaderBytes});
        }
    }

    newHead->assign(head.begin(), head.begin() + static_cast<long>(metadata.marker) + 4);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const NewBlock& block = blocks[i];
        const bool last = i + 1 == blocks.size();
        newHead->push_back(static_cast<std::uint8_t>(block.type | (last ? 0x80 : 0)));
        newHead->push_back(static_cast<std::uint8_t>(block.size >> 16));
        newHead->push_back(static_cast<std::uint8_t>(block.size >> 8));
        newHead->push_back(static_cast<std::uint8_t>(block.size));
        if (block.from)
            newHead->insert(newHead->end(), block.from, block.from + block.size);
        else
            newHead->insert(newHead->end(), block.size, 0);
    }
    return S_OK;
}

} // namespace flac
