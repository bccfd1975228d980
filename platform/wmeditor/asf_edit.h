// Setting an attribute's value in the editor's copy of the header.
#pragma once

#include <windows.h>

#include "asf_document.h"
#include "metadata_editor.h"

namespace wmeditor {

// Replaces the value of the first attribute of that name at that stream (the
// lookup order of FindAttribute), or adds a file-level attribute: a Content
// Description name to the Content Description, a GUID-typed value to the
// Metadata Library, anything else to the Extended Content Description; the
// object is created if missing (the Metadata Library only inside an existing
// Header Extension). If the header's size changes, a Padding Object absorbs
// the difference where one can, and otherwise the File Size is set to the new
// file length; such a change first makes the document know the file's true
// length, and fails with the reason if it cannot. The same value again changes
// nothing. On failure the copy is left as it was. `found` is what FindAttribute
// gives for that stream and name in the document, which the caller may have
// from its last look-up.
HRESULT SetAttributeValue(HeaderDocument& document, WORD stream, const WCHAR* name,
                          const AsfAttribute* found, WMT_ATTR_DATATYPE type, const BYTE* value,
                          WORD length);

} // namespace wmeditor
