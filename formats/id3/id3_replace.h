// The replace part of the ID3v2 editor: a frame's text replaced by as many new
// bytes. Every frame keeps its size and place, so each changed byte goes where
// the tag holds it (through unsynchronisation) and the save writes only the
// changed bytes in place. Folding UTF-16 text comes here: it keeps every
// length.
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

// True if a text of the frame's size, put byte by byte where the frame's
// unsynchronised text lies, reads back as that text: each zero inserted after
// a 0xFF still follows a 0xFF, and no new 0xFF is followed by a byte that
// would need one.
bool KeepsUnsynchronisation(const Frame& frame, const std::vector<std::uint8_t>& text);

// Puts the changed bytes of a text of the frame's size where they lie in the
// frame's bytes, which `out` holds from the frame's header on.
void PatchText(const Frame& frame, const std::vector<std::uint8_t>& text, std::uint8_t* out);

// `tagBytes` with every edit's changed bytes; every edit keeps its size.
void RenderReplace(const Tag& tag, const FrameEdits& edits, std::vector<std::uint8_t>* tagBytes);

} // namespace id3
