// The new bytes of a tag with changed text frames, always of the tag's own
// size, by one of two paths. Replace: every changed frame keeps its size, and
// each changed byte goes where the tag holds it (through unsynchronisation).
// Resize: a frame's size changed, so the frames from the first changed one to
// the last are laid out again and the padding takes what they freed or
// needed; the header, the frames before and the footer keep their bytes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "id3_tag.h"

namespace id3 {

// A frame's new text (from its encoding byte, unsynchronisation undone), by
// frame index.
using FrameEdits = std::map<std::size_t, std::vector<std::uint8_t>>;

// True if every edit keeps its frame's text size.
bool EditsKeepSizes(const Tag& tag, const FrameEdits& edits);

// The bytes a replace gives: `tagBytes` with the changed bytes.
void RenderReplace(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes);

// The bytes a resize gives, or false if the frames do not fit before the end
// of the padding, or a tag of this kind cannot take it (a footer forbids
// padding; an unsynchronised frame would need it redone).
bool RenderResize(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes);

} // namespace id3
