// The tag editor of FLAC files: the comment editor over FLAC's metadata.
#pragma once

#include <memory>

#include "comment_editor.h"
#include "file_layer.h"

namespace flac {

std::unique_ptr<vorbis::CommentEditor> CreateFlacEditor(wmeditor::FileLayer& layer);

} // namespace flac
