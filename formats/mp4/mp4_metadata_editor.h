// The MP4 editor behind the interfaces that tarnwick-fold's passes use:
// IWMMetadataEditor (Open, Flush, Close), IWMHeaderInfo3 (the first value of
// a name, as the dialog's pass reads and writes it) and IWMHeaderValues (every
// value, with its place). The names at the interface are the Windows Media
// names of formats/tag_names.h where an item has one, else the item's type
// (its four bytes as ISO-8859-1: "©too", "covr").
#pragma once

#include <windows.h>

#include "file_layer.h"
#include "metadata_editor.h"

namespace mp4 {

// Creates an editor with no file open that does all its file access through
// `layer`, which must outlive it. *editor holds one reference.
HRESULT CreateMp4MetadataEditor(wmeditor::FileLayer& layer, IWMMetadataEditor** editor);

} // namespace mp4
