// The tag editor of Ogg Vorbis and Opus files: the comment editor over the
// stream's comment packet.
#pragma once

#include <memory>

#include "comment_editor.h"
#include "file_layer.h"

namespace ogg {

std::unique_ptr<vorbis::CommentEditor> CreateOggEditor(wmeditor::FileLayer& layer);

} // namespace ogg
