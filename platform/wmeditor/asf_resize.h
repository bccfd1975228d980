// The resize part of the editor: every change of the header's layout. A
// value of another length, a new attribute in an existing object, a new
// object; a Padding Object that takes up the difference; and the File Size
// rule. Only SetAttribute with a new length, or with a name the file does not
// have, comes here; such a header is saved by a rewrite beside the file
// unless padding kept its size (save_by_rewrite.h).
//
// The File Size rule: once the header's layout differs from the one on disk
// (padding that took up the difference counts as a change), the File
// Properties' File Size is set to the length the file will have (so a stale
// one left by another tagger is put right, too), unless the Broadcast flag
// says the field is not used; if the layout comes back to the one on disk, so
// does the File Size. A value replaced by one of the same length never
// touches it. Every change here first makes the document know the file's
// true length, and fails with the reason if it cannot.
#pragma once

#include <windows.h>

#include <cstddef>

#include "asf_document.h"
#include "asf_types.h"

namespace wmeditor {

// Replaces the attribute's value by `value`, of another length.
HRESULT ResizeValue(HeaderDocument& document, std::size_t index, const StoredValue& value);

// Adds a file-level attribute of `units` name units: a Content Description
// name to the Content Description, a GUID-typed value to the Metadata Library,
// anything else to the Extended Content Description; the object is created if
// missing (the Metadata Library only inside an existing Header Extension).
HRESULT AddAttribute(HeaderDocument& document, const WCHAR* name, std::size_t units,
                     WMT_ATTR_DATATYPE type, const BYTE* value, WORD length);

} // namespace wmeditor
