// The same-size edits of ID3v2 text frames: the check against
// unsynchronisation and the patch of the changed bytes.
#include "id3_replace.h"

namespace id3 {

bool EditsKeepSizes(const Tag& tag, const FrameEdits& edits) {
    for (const auto& [index, text] : edits)
        if (text.size() != tag.frames[index].text.size()) return false;
    return true;
}

bool KeepsUnsynchronisation(const Frame& frame, const std::vector<std::uint8_t>& text) {
    const std::vector<std::uint8_t>& old = frame.text;
    const std::size_t n = old.size();
    for (std::size_t k = 0; k < n; ++k) {
        const bool last = k + 1 == n;
        if (text[k] == old[k] && (last || text[k + 1] == old[k + 1])) continue;
        const bool inserted = frame.rawAt[k + 1] - frame.rawAt[k] == 2;
        if (inserted) {
            if (text[k] != 0xFF) return false;
        } else if (text[k] == 0xFF) {
            // The byte after the last one lies outside the frame's text.
            if (last || text[k + 1] >= 0xE0 || text[k + 1] == 0) return false;
        }
    }
    return true;
}

void PatchText(const Frame& frame, const std::vector<std::uint8_t>& text, std::uint8_t* out) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != frame.text[i]) out[frame.RawOffset(i) - frame.offset] = text[i];
}

void RenderReplace(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes) {
    for (const auto& [index, text] : edits) {
        const Frame& frame = tag.frames[index];
        PatchText(frame, text, tagBytes->data() + frame.offset);
    }
}

} // namespace id3
