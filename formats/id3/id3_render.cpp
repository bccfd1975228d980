// Turning edited text frames into the tag's new bytes: in place, or laid out
// again into the padding.
#include "id3_render.h"

#include <cstring>

#include "id3_bytes.h"

namespace id3 {

namespace {

// Puts the changed bytes of a frame's text of the same size where they lie in
// the frame's bytes, which `out` holds from the frame's header on.
void PatchText(const Frame& frame, const std::vector<std::uint8_t>& text, std::uint8_t* out) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != frame.text[i]) out[frame.RawOffset(i) - frame.offset] = text[i];
}

// The frame header and extra bytes of `frame` for a text of `textBytes`, then
// the text; false if the size cannot be stored.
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

bool EditsKeepSizes(const Tag& tag, const FrameEdits& edits) {
    for (const auto& [index, text] : edits)
        if (text.size() != tag.frames[index].text.size()) return false;
    return true;
}

void RenderReplace(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes) {
    for (const auto& [index, text] : edits) {
        const Frame& frame = tag.frames[index];
        PatchText(frame, text, tagBytes->data() + frame.offset);
    }
}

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
