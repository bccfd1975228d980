// One FLAC or Ogg editor session on arbitrary bytes, for the file-level fuzz
// targets: the input is written to a scratch file, opened by the editor,
// folded and flushed.
//
// Invariants: a file the editor refuses, or whose save fails, stays byte for
// byte as it was; nothing is left beside it; a saved file opens again with
// the same fields, the folded values in place of the old ones and no more to
// fold; a save that kept the head's size changed nothing past the head, and a
// rewrite kept every byte after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "comment_editor.h"
#include "file_layer.h"

using CommentEditorFactory = std::unique_ptr<vorbis::CommentEditor> (*)(wmeditor::FileLayer&);

void RunCommentSession(CommentEditorFactory create, const std::uint8_t* data, std::size_t size);
