// Every value of the header by its index, for the editor's IWMHeaderValues:
// where it lies, its name and bytes. Its SetTextValue is ReplaceTextValue
// (asf_replace.h).
#pragma once

#include <windows.h>

#include "asf_document.h"
#include "header_values.h"

namespace wmeditor {

// The value at `index` of document.model.attributes, as
// IWMHeaderValues::GetValue describes it.
HRESULT GetValueAt(const HeaderDocument& document, DWORD index, WMED_VALUE_PLACE* place,
                   WCHAR* name, DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value,
                   DWORD* length);

// The index of the attribute that FindAttribute finds.
HRESULT FindValueIndex(const HeaderDocument& document, WORD stream, const WCHAR* name,
                       DWORD* index);

} // namespace wmeditor
