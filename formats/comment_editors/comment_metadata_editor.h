// The FLAC and Ogg (Vorbis, Opus) editors behind the interfaces that
// tarnwick-fold's passes use: IWMMetadataEditor (Open, Flush, Close),
// IWMHeaderInfo3 (the first field of a name, as the dialog's pass reads and
// writes it) and IWMHeaderValues (every field, with its place). A field's
// value is its UTF-8 as UTF-16 with a terminating NUL, as ASF stores text;
// its name at the interface is the Windows Media name of formats/tag_names.h
// where the field is one of a row's, else the field's own name.
#pragma once

#include <windows.h>

#include "file_layer.h"
#include "metadata_editor.h"

namespace vorbis {

// Creates an editor with no file open that opens FLAC, Ogg Vorbis and Opus
// files (by their content) and does all its file access through `layer`,
// which must outlive it. *editor holds one reference.
HRESULT CreateCommentMetadataEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor);

} // namespace vorbis
