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

bool ShowsAsChanged(const AttributeReport& attribute) {
    return attribute.outcome == AttributeOutcome::Folded && SUCCEEDED(attribute.writeResult);
}

Classification ClassifyPass(const PassReport& report, ItemOrigin origin) {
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
    if (!report.changed) return {FileOutcome::Clean, nullptr};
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
