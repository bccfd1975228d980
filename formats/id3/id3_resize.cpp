// Laying ID3v2 frames out again into the padding after a text changed size.
#include "id3_resize.h"

#include <cstring>

#include "id3_bytes.h"

namespace id3 {

namespace {

// The frame's header and extra bytes as they were, with the size (and the
// data length indicator) for the new text, then the text; false if the size
// cannot be stored.
bool RenderFrame(const Tag& tag, const std::uint8_t* old, const Frame& frame,
                 const std::vector<std::uint8_t>& text, std::vector<std::uint8_t>* out) {
    const std::size_t headerBytes = tag.major == 2 ? 6 : 10;
    const std::size_t dataBytes = frame.extraBytes + text.size();
    const std::size_t at = out->size();
    out->insert(out->end(), old + frame.offset, old + frame.offset + headerBytes + frame.extraBytes);
    std::uint8_t* header = out->data() + at;
    if (tag.major == 2) {
        if (dataBytes >= (1u << 24)) return false;
        PutBigEndian(header + 3, static_cast<std::uint32_t>(dataBytes), 3);
    } else if (tag.major == 3 || tag.plainFrameSizes) {
        PutBigEndian(header + 4, static_cast<std::uint32_t>(dataBytes), 4);
    } else {
        if (dataBytes >= (1u << 28)) return false;
        PutSyncsafe(header + 4, static_cast<std::uint32_t>(dataBytes));
    }
    if (frame.dataLength) // the last four extra bytes: the data's size as written
        PutSyncsafe(header + headerBytes + frame.extraBytes - 4, static_cast<std::uint32_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
    return true;
}

} // namespace

bool RenderResize(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes) {
    if (tag.footer || edits.empty()) return false;
    const std::uint8_t* old = tagBytes->data();
    const std::size_t first = edits.begin()->first;
    std::vector<std::uint8_t> frames; // from the first changed frame on
    for (std::size_t i = first; i < tag.frames.size(); ++i) {
        const Frame& frame = tag.frames[i];
        const auto edit = edits.find(i);
        if (edit == edits.end() || edit->second.size() == frame.text.size()) {
            const std::size_t at = frames.size();
            frames.insert(frames.end(), old + frame.offset, old + frame.end);
            if (edit != edits.end()) PatchText(frame, edit->second, frames.data() + at);
        } else {
            if (frame.unsynchronised) return false;
            if (!RenderFrame(tag, old, frame, edit->second, &frames)) return false;
        }
    }
    const std::size_t begin = tag.frames[first].offset;
    if (frames.size() > tag.paddingEnd - begin) return false;
    std::vector<std::uint8_t>& out = *tagBytes;
    std::memcpy(out.data() + begin, frames.data(), frames.size());
    std::memset(out.data() + begin + frames.size(), 0, tag.paddingEnd - begin - frames.size());
    return true;
}

} // namespace id3
