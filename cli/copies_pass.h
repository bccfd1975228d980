// The pass of tarnwick-fold's --tag and --every-copy: through the editor's
// IWMHeaderValues, the dialog's look-up for each name (with --tag), or every
// copy of each name in every object and at every stream (with --every-copy).
#pragma once

#include <vector>

#include "attribute_pass.h"
#include "copy_selection.h"
#include "header_values.h"

// A value that folding changed.
struct CopyChange {
    WString name;
    WMED_VALUE_PLACE place;
    std::vector<WCHAR> before; // the value's units as read
    std::vector<WCHAR> after;  // the same, folded
    HRESULT writeResult = S_OK; // SetTextValue's, when written
};

// A value of a selected name that the pass left as it is without knowing that
// it needs nothing.
struct CopyLeft {
    WString name;
    WMED_VALUE_PLACE place;
    AttributeOutcome why; // TooLarge, NotText or ReadFailed
    DWORD length;
    WMT_ATTR_DATATYPE type;
};

struct CopyReport {
    HRESULT openResult = S_OK;
    bool hadValues = false; // the editor gave its IWMHeaderValues
    bool protectedFile = false;
    bool flushed = false;
    HRESULT flushResult = S_OK;
    std::vector<CopyChange> changes; // in header order (--every-copy) or name order
    std::vector<CopyLeft> left;
};

// Opens the file, folds the selected values, writes back each one that changed
// and saves once, unless the mode is Preview or the file is protected; closes.
void RunCopiesPass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                   const CopySelection& selection, CopyReport* report);
