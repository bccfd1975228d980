// The editor object: IWMMetadataEditor and IWMHeaderInfo3 on one object with
// one reference count, over the file layer it is given.
#pragma once

#include <windows.h>

#include "file_layer.h"
#include "metadata_editor.h"

namespace wmeditor {

// Creates an editor with no file open that does all its file access through
// `layer`, which must outlive it. *editor holds one reference.
HRESULT CreateAsfEditor(FileLayer& layer, IWMMetadataEditor** editor);

} // namespace wmeditor
