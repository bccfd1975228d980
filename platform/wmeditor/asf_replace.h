// The replace part of the editor: a value's bytes replaced by as many new
// ones in the editor's copy of the header. Every object keeps its size and
// place, so nothing else in the header changes and the save writes only the
// changed bytes in place. This is what the dialog's pass and tarnwick-fold
// reach: folding keeps every value's length.
#pragma once

#include <windows.h>

#include <cstddef>

#include "asf_document.h"
#include "asf_types.h"

namespace wmeditor {

// Writes `value`, as long as the attribute's stored value, over it, with its
// type in the record's fields.
void ReplaceValueBytes(HeaderDocument& document, std::size_t index, const StoredValue& value);

// IWMHeaderValues::SetTextValue: replaces the bytes of the text value at
// `index` with as many new ones; any other length is WMED_E_BAD_VALUE.
HRESULT ReplaceTextValue(HeaderDocument& document, DWORD index, const BYTE* value, DWORD length);

} // namespace wmeditor
