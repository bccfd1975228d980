// What became of one file of the attribute pass, and the reasons in plain words.
#include "file_outcome.h"

#include "header_values.h"
#include "save_gate.h"

#include <array>
#include <iterator>
#include <string>

// Shared through the header, so that other code can give this reason in the same words as
// OpenFailureReason does.
const char* const kNotAMediaFile = "not a media file";

namespace {

// The words of each cause that a failure carries, by its number (WMED_CAUSE_...).
constexpr const char* kCauseWords[] = {
    nullptr, // WMED_CAUSE_NONE: another cause, or none known
    "permission denied",
    "operation not permitted",
    "read-only file system",
    "disk full",
    "in use by another program",
    "input/output error",
};
// Taken from the table, so a cause added there widens both the reason arrays and the range check
// in WithCause.
constexpr std::size_t kCauseCount = std::size(kCauseWords);

using ReasonsByCause = std::array<std::string, kCauseCount>;

// `what` alone, and `what` with each cause's words after a colon.
ReasonsByCause WithEachCause(const char* what) {
    // All the strings are built at once, because the callers hand out bare `const char*` and need
    // storage that outlives the call. Entry 0 has no words and stays `what` alone: for "save
    // failed", entry 0 is "save failed" and entry 4 is "save failed: disk full".
    ReasonsByCause reasons;
    for (std::size_t cause = 0; cause < kCauseCount; ++cause)
        reasons[cause] = kCauseWords[cause] ? std::string(what) + ": " + kCauseWords[cause] : what;
    return reasons;
}

// The pointer returned points into `reasons`, so `reasons` must live as long as the text is used;
// both callers pass a function-level static.
const char* WithCause(const ReasonsByCause& reasons, HRESULT failure) {
    const unsigned cause = WmedCause(failure);
    // A cause number past the table, such as 7 or more with the present seven entries, falls back
    // to the reason without a cause instead of reading outside the array.
    return (cause < kCauseCount ? reasons[cause] : reasons[0]).c_str();
}

const char* CannotReadWithCause(HRESULT failure) {
    // Built on the first call and kept until the program ends; C++ makes this first initialisation
    // safe when several threads arrive together.
    static const ReasonsByCause kCannotRead = WithEachCause("cannot be read");
    return WithCause(kCannotRead, failure);
}

const char* SaveFailedWithCause(HRESULT failure) {
    static const ReasonsByCause kSaveFailed = WithEachCause("save failed");
    return WithCause(kSaveFailed, failure);
}

} // namespace

const char* OpenFailureReason(HRESULT openResult) {
    // The switch takes the failure as WmedFailure gives it, while the default hands on the whole
    // `openResult`, from which WithCause takes the cause.
    switch (WmedFailure(openResult)) {
    case WMED_E_NOT_ASF:
        return kNotAMediaFile;
    case WMED_E_DAMAGED:
        return "damaged header";
    case WMED_E_LIMIT:
        return "header too large";
    case WMED_E_NOT_REGULAR_FILE:
        return "not a regular file";
    default:
        // WMED_E_CANNOT_READ, WMED_E_BAD_PATH, and
        // anything else that kept the file from being opened.
        return CannotReadWithCause(openResult);
    }
}

const char* SaveFailureReason(HRESULT flushResult) {
    // These two results have a full sentence of their own and are compared whole, before the
    // general wording that looks for a cause.
    if (flushResult == WMED_E_CHANGED_ON_DISK) return "changed by another program while being saved";
    if (flushResult == kJournalFailed) return "not saved: the journal could not be written";
    return SaveFailedWithCause(flushResult);
}

// Also serves as the test for "the editor left this value": LeftUnfolded, LeftReason and
// ClassifyPass read null as "not left". A new code for a value left as it is needs a case here, or
// ClassifyPass will take it for a failed write.
const char* EditorLeftReason(HRESULT written) {
    switch (written) {
    case WMED_E_LEFT_READ_ONLY: return "read-only frame";
    case WMED_E_LEFT_UNSYNCHRONISED: return "unsynchronised tag (the change would need it redone)";
    case WMED_E_LEFT_NO_ROOM: return "no room in the tag (a footer, and no padding)";
    case WMED_E_LEFT_CHECKSUM: return "under the tag's checksum";
    case WMED_E_LEFT_ID3V1: return "ID3v1 tag left as it is (its encoding is not known)";
    case WMED_E_LEFT_LATER_TAG: return "a second ID3v2 tag, which is never changed";
    case WMED_E_LEFT_COMPRESSED: return "compressed frame";
    case WMED_E_LEFT_ENCRYPTED: return "encrypted frame";
    case WMED_E_LEFT_KEPT_DATA: return "data after the comments that must stay where it is";
    case WMED_E_LEFT_NO_REWRITE:
        return "no free atom takes the change, and the file cannot be rewritten (fragmented, or past the limits)";
    default: return nullptr;
    }
}

bool LeftUnfolded(const AttributeReport& attribute) {
    return attribute.outcome == AttributeOutcome::TooLarge ||
           attribute.outcome == AttributeOutcome::NotText ||
           attribute.outcome == AttributeOutcome::ReadFailed ||
           (attribute.outcome == AttributeOutcome::Folded && EditorLeftReason(attribute.writeResult));
}

bool AnyLeftUnfolded(const PassReport& report) {
    for (const AttributeReport& attribute : report.attributes)
        if (LeftUnfolded(attribute)) return true;
    return false;
}

namespace {

const char* TypeName(WMT_ATTR_DATATYPE type) {
    // There is no default case, so a compiler can warn of a type not listed; a number outside the
    // list still gets the words after the switch.
    switch (type) {
    case WMT_TYPE_DWORD: return "DWORD";
    case WMT_TYPE_STRING: return "text";
    case WMT_TYPE_BINARY: return "byte array";
    case WMT_TYPE_BOOL: return "BOOL";
    case WMT_TYPE_QWORD: return "QWORD";
    case WMT_TYPE_WORD: return "WORD";
    case WMT_TYPE_GUID: return "GUID";
    }
    return "unknown type";
}

} // namespace

std::string LeftReason(AttributeOutcome why, std::uint32_t length, WMT_ATTR_DATATYPE type) {
    switch (why) {
    case AttributeOutcome::TooLarge:
        // A WORD cannot say the size of a value over 65535 bytes.
        return length ? "value too long (" + std::to_string(length) + " bytes)"
                      : std::string("value too long (over 65535 bytes)");
    case AttributeOutcome::NotText:
        return std::string("not text (") + TypeName(type) + ")";
    case AttributeOutcome::ReadFailed:
        return "could not be read";
    // Other outcomes have no reason of their own here, so the caller gets an empty string.
    default:
        return {};
    }
}

std::string LeftReason(const AttributeReport& attribute) {
    // Must come before the general form, which knows nothing of the write's result and would
    // return an empty string for a Folded value.
    if (attribute.outcome == AttributeOutcome::Folded && EditorLeftReason(attribute.writeResult))
        return EditorLeftReason(attribute.writeResult);
    return LeftReason(attribute.outcome, attribute.length, attribute.type);
}

bool ShowsAsChanged(const AttributeReport& attribute) {
    return attribute.outcome == AttributeOutcome::Folded && SUCCEEDED(attribute.writeResult);
}

Classification ClassifyOpenFailure(HRESULT opened, ItemOrigin origin) {
    // In a walk, a file that is not one to edit is passed over; a file that
    // cannot be read is a failure wherever it came from.
    const bool notEditable =
        opened == WMED_E_NOT_ASF || opened == WMED_E_DAMAGED || opened == WMED_E_LIMIT;
    // The origin decides only between the two outcomes; the reason is the same. A file with
    // WMED_E_DAMAGED is PassedOver when found in a walk and Failed when named, with "damaged
    // header" both times.
    const bool passOver = origin == ItemOrigin::Found && notEditable;
    return {passOver ? FileOutcome::PassedOver : FileOutcome::Failed, OpenFailureReason(opened)};
}

// The checks run from the widest to the narrowest: the file as a whole, then whether a change was
// tried, then how the save went. The first that applies decides, so their order matters.
Classification ClassifyPass(const PassReport& report, ItemOrigin origin) {
    if (FAILED(report.openResult)) return ClassifyOpenFailure(report.openResult, origin);
    if (!report.hadHeaderInfo) return {FileOutcome::Failed, "cannot be read"};
    // The only Left given here with a reason. FillResult in fold_file.cpp relies on that reason to
    // leave out the notes about single tags and other copies.
    if (report.protectedFile) return {FileOutcome::Left, "protected: left as it is"};
    bool tried = false; // a folded value that its format's editor did not leave
    for (const AttributeReport& attribute : report.attributes)
        tried = tried || (attribute.outcome == AttributeOutcome::Folded &&
                          !EditorLeftReason(attribute.writeResult));
    // `changed` alone is not enough: if the editor left every folded value, nothing was changed.
    // With a single Folded value and WMED_E_LEFT_COMPRESSED, `tried` stays false and
    // AnyLeftUnfolded is true, so the file is Left. The null reason leaves the wording to the
    // caller.
    if (!report.changed || !tried)
        return {AnyLeftUnfolded(report) ? FileOutcome::Left : FileOutcome::Clean, nullptr};
    // Without a flush, as in a preview, there is no save to judge and the file counts as Changed.
    if (report.flushed) {
        if (FAILED(report.flushResult))
            return {FileOutcome::Failed, SaveFailureReason(report.flushResult)};
        // A flush that succeeded does not prove that each value was written. One failed write that
        // the editor did not choose to leave fails the file, even if other values went in.
        for (const AttributeReport& attribute : report.attributes)
            if (attribute.outcome == AttributeOutcome::Folded && FAILED(attribute.writeResult) &&
                !EditorLeftReason(attribute.writeResult))
                return {FileOutcome::Failed, "save failed"};
    }
    return {FileOutcome::Changed, nullptr};
}
