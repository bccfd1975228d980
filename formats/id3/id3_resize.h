// The resize part of the ID3v2 editor: a frame's text of another size (UTF-8
// shrinks as it folds). The frames from the first changed one to the last are
// laid out again and the padding takes what they freed or needed, so the tag
// keeps its size and no byte after it moves; the header, the frames before
// and the footer keep their bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "id3_replace.h"
#include "id3_tag.h"

namespace id3 {

// `tagBytes` laid out again with the edits, or false (and unchanged) if the
// frames do not fit before the end of the padding, or the tag cannot take it:
// a footer forbids padding, and an unsynchronised frame of another size would
// need its unsynchronisation redone.
bool RenderResize(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes);

} // namespace id3
