// The pass of tarnwick-fold's --tag and --every-copy: through the editor's
// IWMHeaderValues, the dialog's look-up for each name (with --tag), or every
// copy of each name in every object and at every stream (with --every-copy).
#pragma once

#include <vector>

#include "attribute_pass.h"
#include "copy_selection.h"
#include "header_values.h"
#include "save_gate.h"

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
    AttributeOutcome why; // TooLarge, NotText or ReadFailed; Folded when the editor left it
    DWORD length;
    WMT_ATTR_DATATYPE type;
    HRESULT leftBy = S_OK; // with Folded: SetTextValue's WMED_E_LEFT_... answer
};

// A copy of a selected name beyond the dialog's first copies that folding
// would change: what players may still show full-width after --first-copy.
struct OtherCopy {
    WString name;
    WMED_VALUE_PLACE place;
};

struct CopyReport {
    HRESULT openResult = S_OK;
    bool hadValues = false; // the editor gave its IWMHeaderValues
    bool protectedFile = false;
    bool flushed = false;
    HRESULT flushResult = S_OK;
    std::vector<CopyChange> changes; // in header order (--every-copy) or name order
    std::vector<CopyLeft> left;
    std::vector<OtherCopy> otherCopies; // with the dialog's rules, when asked for
};

// Opens the file, folds the selected values, writes back each one that changed
// and saves once, unless the mode is Preview or the file is protected; closes.
// With the dialog's rules (not selection.everyCopy) and `findOtherCopies`, it
// also lists the other copies that would change in report->otherCopies.
// A `gate` is asked right before the save; its failure stands for the save's.
void RunCopiesPass(IWMMetadataEditor* editor, LPCWSTR path, PassMode mode,
                   const CopySelection& selection, CopyReport* report,
                   bool findOtherCopies = false, SaveGate* gate = nullptr);

// Appends to *found the values of the names of `firstCopies`, in any letter
// case, object and stream, other than the first copy of each exact name at
// the file level, that folding would change.
void FindOtherCopiesToFold(IWMHeaderValues* values, const CopySelection& firstCopies,
                           std::vector<OtherCopy>* found);
