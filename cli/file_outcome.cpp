#include "file_outcome.h"

const char* OpenFailureReason(HRESULT openResult) {
    switch (openResult) {
    case WMED_E_NOT_ASF:
        return "not a media file";
    case WMED_E_DAMAGED:
        return "damaged header";
    case WMED_E_LIMIT:
        return "header too large";
    default:
        // WMED_E_CANNOT_READ, WMED_E_NOT_REGULAR_FILE, WMED_E_BAD_PATH, and
        // anything else that kept the file from being opened.
        return "cannot be read";
    }
}

bool LeftUnread(const AttributeReport& attribute) {
    return attribute.outcome == AttributeOutcome::TooLarge ||
           attribute.outcome == AttributeOutcome::NotText ||
           attribute.outcome == AttributeOutcome::ReadFailed;
}

namespace {

const char* TypeName(WMT_ATTR_DATATYPE type) {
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

std::string LeftReason(const AttributeReport& attribute) {
    switch (attribute.outcome) {
    case AttributeOutcome::TooLarge:
        // A WORD cannot say the size of a value over 65535 bytes.
        return attribute.length ? "value too long (" + std::to_string(attribute.length) + " bytes)"
                                : std::string("value too long (over 65535 bytes)");
    case AttributeOutcome::NotText:
        return std::string("not text (") + TypeName(attribute.type) + ")";
    case AttributeOutcome::ReadFailed:
        return "could not be read";
    default:
        return {};
    }
}

bool ShowsAsChanged(const AttributeReport& attribute) {
    return attribute.outcome == AttributeOutcome::Folded && SUCCEEDED(attribute.writeResult);
}

Classification ClassifyPass(const PassReport& report, ItemOrigin origin, bool protectedFile) {
    if (FAILED(report.openResult)) {
        // In a walk, a file that is not one to edit is passed over; a file that
        // cannot be read is a failure wherever it came from.
        const HRESULT opened = report.openResult;
        const bool notEditable =
            opened == WMED_E_NOT_ASF || opened == WMED_E_DAMAGED || opened == WMED_E_LIMIT;
        const bool passOver = origin == ItemOrigin::Found && notEditable;
        return {passOver ? FileOutcome::PassedOver : FileOutcome::Failed,
                OpenFailureReason(opened)};
    }
    if (!report.hadHeaderInfo) return {FileOutcome::Failed, "cannot be read"};
    if (report.changed && protectedFile) return {FileOutcome::Left, "protected: left as it is"};
    if (!report.changed) {
        for (const AttributeReport& attribute : report.attributes)
            if (LeftUnread(attribute)) return {FileOutcome::Left, nullptr};
        return {FileOutcome::Clean, nullptr};
    }
    if (report.flushed) {
        if (report.flushResult == WMED_E_CHANGED_ON_DISK)
            return {FileOutcome::Failed, "changed while being saved"};
        if (FAILED(report.flushResult)) return {FileOutcome::Failed, "save failed"};
        for (const AttributeReport& attribute : report.attributes)
            if (attribute.outcome == AttributeOutcome::Folded && FAILED(attribute.writeResult))
                return {FileOutcome::Failed, "save failed"};
    }
    return {FileOutcome::Changed, nullptr};
}
