// Setting an attribute's value in the editor's copy of the header
// (IWMHeaderInfo3::SetAttribute).
#pragma once

#include <windows.h>

#include "asf_document.h"
#include "metadata_editor.h"

namespace wmeditor {

// Replaces the value of the first attribute of that name at that stream (the
// lookup order of FindAttribute), or adds a file-level attribute (see
// AddAttribute). The same value again changes nothing; a value of the same
// length is replaced in place (asf_replace.h); any other change is one of the
// layout, with padding and the File Size rule (asf_resize.h). On failure the
// copy is left as it was. `found` is what FindAttribute gives for that stream
// and name in the document, which the caller may have from its last look-up.
HRESULT SetAttributeValue(HeaderDocument& document, WORD stream, const WCHAR* name,
                          const AsfAttribute* found, WMT_ATTR_DATATYPE type, const BYTE* value,
                          WORD length);

} // namespace wmeditor
