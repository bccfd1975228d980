// What became of one file, from the pass's report.
#pragma once

#include <cstdint>
#include <string>

#include "pass_report.h"
#include "file_walk.h"

enum class FileOutcome {
    Changed,    // folded (or, in a preview, would be)
    Clean,      // nothing to fold
    Left,       // nothing folded, but a tag that may need it was left as it is
    PassedOver, // found in a walk and not a file to edit: not media, damaged
    Failed,     // named and not processed, unreadable, or its save failed
};

struct Classification {
    FileOutcome outcome;
    const char* reason; // in plain words, for PassedOver and Failed
};

// The reason for a file that is not one the tool folds (one whose content
// begins as no format it folds does, whatever its name).
extern const char* const kNotAMediaFile;

// The plain reason for an editor's failure to open a file, and for a failed
// save, with the cause the system gave ("save failed: disk full").
const char* OpenFailureReason(HRESULT openResult);
const char* SaveFailureReason(HRESULT flushResult);

// Decides the outcome of one pass over a file of the given origin. A
// protected file (the editor refuses to change it) that needed folding is
// Left, with the reason "protected: left as it is".
Classification ClassifyPass(const PassReport& report, ItemOrigin origin);

// True if the attribute is shown as changed: folded and, when written, written.
bool ShowsAsChanged(const AttributeReport& attribute);

// True for a write that the format's editor refused because its format
// leaves the value as it is (WMED_E_LEFT_..., header_values.h), and the plain
// reason ("unsynchronised tag (...)"); null for any other result.
const char* EditorLeftReason(HRESULT written);

// True if the pass left the attribute as it is without knowing that it needs
// nothing: too long for the pass, not text, or unreadable; or folded, and
// its format's editor left it (EditorLeftReason).
bool LeftUnfolded(const AttributeReport& attribute);
// True if the pass left any of its attributes so.
bool AnyLeftUnfolded(const PassReport& report);

// Why the attribute was left, e.g. "value too long (4098 bytes)", for an
// attribute that LeftUnfolded; `length` 0 for TooLarge is over 65535 bytes.
std::string LeftReason(const AttributeReport& attribute);
std::string LeftReason(AttributeOutcome why, std::uint32_t length, WMT_ATTR_DATATYPE type);

// The outcome of a file that the editor did not open.
Classification ClassifyOpenFailure(HRESULT opened, ItemOrigin origin);
